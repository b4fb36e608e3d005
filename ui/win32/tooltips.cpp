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

}  // namespace

void ToolTipTool::add(UINT flags, const std::wstring &text, const RECT &rect) const
{
    if (!tips_)
        return;
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    tool.uFlags = flags;
    tool.rect = rect;
    tool.lpszText = const_cast<wchar_t *>(text.c_str());
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ToolTipTool::setText(const std::wstring &text) const
{
    if (!tips_)
        return;
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    tool.lpszText = const_cast<wchar_t *>(text.c_str());
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ToolTipTool::setRect(const RECT &rect) const
{
    if (!tips_)
        return;
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    tool.rect = rect;
    SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ToolTipTool::showAt(POINT screen) const
{
    if (!tips_)
        return;
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    SendMessageW(tips_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
    SendMessageW(tips_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void ToolTipTool::hide() const
{
    if (!tips_)
        return;
    TTTOOLINFOW tool = toolInfo(owner_, id_);
    SendMessageW(tips_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace voltrane::win32
