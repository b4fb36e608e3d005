#include "ui/win32/tooltips.h"

#include "form/tooltipplace.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

#include <memory>
#include <optional>

namespace voltrane::win32 {

namespace {

// The widest a tooltip grows before it breaks a line, at 96 dpi: a stale
// result's note goes on a line of its own below the result.
constexpr int kToolTipWidth = 400;
constexpr UINT_PTR kPlaceSubclass = 1;

// Where a tooltip control stands while it shows (anchorToolTip).
struct Anchor {
    bool set = false;
    RECT rect{};
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    HWND other = nullptr;
};

form::Rect formRect(const RECT &rect)
{
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The form layer's place for a tooltip of a size beside its anchor, on the
// anchor's screen.
POINT placeBeside(const Anchor &anchor, SIZE size)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromRect(&anchor.rect, MONITOR_DEFAULTTONEAREST), &monitor))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    RECT otherRect{};
    std::optional<form::Rect> other;
    if (anchor.other && IsWindowVisible(anchor.other) && GetWindowRect(anchor.other, &otherRect))
        other = formRect(otherRect);
    const form::Rect place = form::toolTipBeside(formRect(anchor.rect), {size.cx, size.cy}, formRect(monitor.rcWork),
                                                 static_cast<int>(anchor.dpi), other ? &*other : nullptr);
    return {place.left, place.top};
}

// Keeps a tooltip control where its anchor says, whoever moves or shows it.
LRESULT CALLBACK placeProc(HWND tips, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto *anchor = reinterpret_cast<Anchor *>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(tips, placeProc, kPlaceSubclass);
        delete anchor;
    } else if (message == WM_WINDOWPOSCHANGING && anchor->set) {
        auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
        // Shown, or moved or resized while it shows.
        const bool placed = (pos->flags & SWP_SHOWWINDOW)
                            || ((~pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) && IsWindowVisible(tips));
        if (placed && !(pos->flags & SWP_HIDEWINDOW)) {
            SIZE size{pos->cx, pos->cy};
            if (pos->flags & SWP_NOSIZE) {
                RECT now{};
                GetWindowRect(tips, &now);
                size = SIZE{now.right - now.left, now.bottom - now.top};
            }
            const POINT at = placeBeside(*anchor, size);
            pos->x = at.x;
            pos->y = at.y;
            pos->flags &= ~SWP_NOMOVE;
        }
    }
    return DefSubclassProc(tips, message, wParam, lParam);
}

HWND createToolTip(HWND owner, HINSTANCE instance, UINT dpi)
{
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance,
                                nullptr);
    if (!tips)
        return nullptr;
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, scaled(kToolTipWidth, dpi));
    auto anchor = std::make_unique<Anchor>();
    if (SetWindowSubclass(tips, placeProc, kPlaceSubclass, reinterpret_cast<DWORD_PTR>(anchor.get())))
        anchor.release();  // the subclass owns it from now on
    return tips;
}

}  // namespace

void anchorToolTip(HWND tips, const RECT &anchor, UINT dpi, HWND other)
{
    DWORD_PTR data = 0;
    if (!tips || !GetWindowSubclass(tips, placeProc, kPlaceSubclass, &data) || !data)
        return;
    *reinterpret_cast<Anchor *>(data) = Anchor{true, anchor, dpi, other};
}

void unanchorToolTip(HWND tips)
{
    DWORD_PTR data = 0;
    if (tips && GetWindowSubclass(tips, placeProc, kPlaceSubclass, &data) && data)
        reinterpret_cast<Anchor *>(data)->set = false;
}

bool focusFromKeyboard(HWND field, HWND previous, bool pointing)
{
    return !pointing && previous && previous != field && GetParent(previous) == GetParent(field);
}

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

void ToolTipTool::showBeside(HWND anchor, UINT dpi, HWND other) const
{
    if (!tips_)
        return;
    RECT rect{};
    GetWindowRect(anchor, &rect);
    anchorToolTip(tips_, rect, dpi, other);
    // Where the control's own placement starts; it keeps to its anchor as
    // it is shown at its size.
    SendMessageW(tips_, TTM_TRACKPOSITION, 0, MAKELPARAM(rect.right, rect.top));
    send(tips_, TTM_TRACKACTIVATE, TRUE, toolInfo(owner_, id_));
}

void ToolTipTool::hide() const
{
    send(tips_, TTM_TRACKACTIVATE, FALSE, toolInfo(owner_, id_));
}

}  // namespace voltrane::win32
