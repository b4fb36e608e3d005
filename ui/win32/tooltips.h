#pragma once

#include <windows.h>

#include <string>

// The main window's tooltips: the two tooltip controls it makes once it has
// been painted, and the one way a tool of theirs is set up, moved, told its
// text and, for a tracking tool, shown and hidden.
namespace voltrane::win32 {

// `hover` holds every tool shown on hovering: the inputs' units and ranges
// (and a cut input's whole text), the results' whole texts and notes over
// each field and its mark, what the carry-over button does or why it is
// disabled. `focus` holds the same texts of the fields, shown beside a
// field while it has the keyboard focus (a result's notes, an input's unit):
// a control of its own, so that a hover elsewhere does not take them away.
// Both break their lines past a width of the window's density. Null until
// made, and where they could not be.
//
// Every tooltip stands beside what it tells of, by the form layer's rule
// (form/tooltipplace.h): right of it and top aligned, on its screen, never
// over the other tooltip while that one is shown. Each control keeps to the
// place it was last anchored to (anchorToolTip) whenever it shows or moves,
// so that neither the system's own placement (under the pointer) nor a
// later resize takes it elsewhere.
struct ToolTips {
    HWND hover = nullptr;
    HWND focus = nullptr;
};

// The tooltip controls of `owner` (none at all if the first cannot be made).
ToolTips createToolTips(HWND owner, HINSTANCE instance, UINT dpi);
// Their widest line at a new density.
void setToolTipsDpi(const ToolTips &tips, UINT dpi);

// From now on `tips` stands beside `anchor` (a rectangle of the screen, at
// `dpi`), clear of `other` whenever that tooltip control is visible: for a
// hover tool, at its TTN_SHOW. Does nothing while `tips` is null.
void anchorToolTip(HWND tips, const RECT &anchor, UINT dpi, HWND other);
// From now on `tips` stands where the control itself puts it.
void unanchorToolTip(HWND tips);
// Whether a field that has just got the keyboard focus got it from the
// keyboard (Tab, a shortcut): from another control of its window (the
// control that lost it, `previous`), not by a click (`pointing`) nor by its
// window coming back to the front. Such a focus shows the field's tooltip.
bool focusFromKeyboard(HWND field, HWND previous, bool pointing);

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
    // A tracking tool shown beside a window (a field) by the form layer's
    // rule (anchorToolTip), clear of `other` while that one is shown; or hidden.
    void showBeside(HWND anchor, UINT dpi, HWND other) const;
    void hide() const;

private:
    HWND tips_;
    HWND owner_;
    UINT_PTR id_;
};

}  // namespace voltrane::win32
