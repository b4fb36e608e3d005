#include "ui/win32/tooltips.h"

#include "ui/win32/win32util.h"

#include <commctrl.h>

namespace voltrane::win32 {

namespace {

// The widest a tooltip grows before it breaks a line, at 96 dpi: a stale
// result's note goes on a line of its own below the result.
constexpr int kToolTipWidth = 400;

HWND createToolTip(HWND owner, HINSTANCE instance, UINT dpi)
{
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance,
                                nullptr);
    if (tips)
        SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi));
    return tips;
}

}  // namespace

ToolTips createToolTips(HWND owner, HINSTANCE instance, UINT dpi)
{
    ToolTips tips;
    tips.hover = createToolTip(owner, instance, dpi);
    if (tips.hover)
        tips.focus = createToolTip(owner, instance, dpi);
    return tips;
}

void setToolTipsDpi(const ToolTips &tips, UINT dpi)
{
    for (HWND control : {tips.hover, tips.focus})
        if (control)
            SendMessageW(control, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi));
}

namespace {

TTTOOLINFOW toolInfo(HWND owner, UINT_PTR id)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = owner;
    tool.uId = id;
    return tool;
}

// A message about a tool to its control, if there is one.
void send(HWND tips, UINT message, WPARAM wParam, TTTOOLINFOW tool)
{
    if (tips)
        SendMessageW(tips, message, wParam, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

void ToolTipTool::add(UINT flags, const std::wstring &text, const RECT &rect) const
{
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    tool.uFlags = flags;
    tool.rect = rect;
    tool.lpszText = const_cast<wchar_t *>(text.c_str());
    send(tips_, TTM_ADDTOOLW, 0, tool);
}

void ToolTipTool::setText(const std::wstring &text) const
{
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    tool.lpszText = const_cast<wchar_t *>(text.c_str());
    send(tips_, TTM_UPDATETIPTEXTW, 0, tool);
}

void ToolTipTool::setRect(const RECT &rect) const
{
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    tool.rect = rect;
    send(tips_, TTM_NEWTOOLRECTW, 0, tool);
}

void ToolTipTool::showAt(POINT screen) const
{
    if (!tips_)
        return;
    SendMessageW(tips_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
    send(tips_, TTM_TRACKACTIVATE, TRUE, toolInfo(owner_, id_));
}

void ToolTipTool::hide() const
{
    send(tips_, TTM_TRACKACTIVATE, FALSE, toolInfo(owner_, id_));
}

}  // namespace voltrane::win32
