#pragma once

#include <windows.h>

#include <string>

// The main window's tooltips: the two tooltip controls it makes once it has
// been painted, and the one way a tool of theirs is set up, moved, told its
// text and, for a tracking tool, shown and hidden.
namespace voltrane::win32 {

// `hover` holds every tool shown on hovering: the inputs' units and ranges,
// the results' whole texts and notes over each field and its warning mark,
// the disabled carry-over button's reason. `focus` holds a result's notes,
// shown beside it while it has the keyboard focus: a control of its own, so
// that a hover elsewhere does not take them away. Both break their lines
// past a width of the window's density. Null until made, and where they
// could not be.
struct ToolTips {
    HWND hover = nullptr;
    HWND focus = nullptr;
};

// The tooltip controls of `owner` (none at all if the first cannot be made).
ToolTips createToolTips(HWND owner, HINSTANCE instance, UINT dpi);
// Their widest line at a new density.
void setToolTipsDpi(const ToolTips &tips, UINT dpi);

// One tool of a tooltip control: the window whose mouse messages it watches
// (`owner`) and the tool's id there, either a child's handle (with
// TTF_IDISHWND the tool is that child) or a number of the owner's choosing
// (the tool is a rectangle of the owner's client area). The control copies
// each text it is told. Every call does nothing while `tips` is null.
class ToolTipTool {
public:
    ToolTipTool(HWND tips, HWND owner, UINT_PTR id) : tips_(tips), owner_(owner), id_(id) {}
    ToolTipTool(HWND tips, HWND owner, HWND child) : ToolTipTool(tips, owner, reinterpret_cast<UINT_PTR>(child)) {}

    // `flags`: TTF_IDISHWND, TTF_SUBCLASS (the control watches the owner's
    // mouse messages itself), TTF_TRACK…; `rect` for a tool that is not a child.
    void add(UINT flags, const std::wstring &text, const RECT &rect = RECT{}) const;
    void setText(const std::wstring &text) const;
    void setRect(const RECT &rect) const;
    // A tracking tool shown with its top left at a point of the screen, or hidden.
    void showAt(POINT screen) const;
    void hide() const;

private:
    HWND tips_;
    HWND owner_;
    UINT_PTR id_;
};

}  // namespace voltrane::win32
