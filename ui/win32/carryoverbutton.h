#pragma once

#include "form/carryover.h"
#include "ui/win32/annotations.h"

#include <windows.h>

// The carry-over button (BtnCarryOver) showing the flow's state of it
// (form/carryover.h), which it keeps no copy of: enabled or disabled, its
// tooltip (what it carries where, or why it is disabled), and its
// description for screen readers. A disabled button gets no mouse messages, so its tooltip
// is a tool of the window over the button's rectangle: the window relays
// its own mouse messages to the tooltip (TTF_SUBCLASS), which over a
// disabled button are the window's. The tool's id is the button's handle,
// so that it is found as the button's tooltip.
namespace voltrane::win32 {

class CarryOverButton {
public:
    // `button`: a child of the main window; `annotations`: the window's,
    // which outlive the button.
    CarryOverButton(HWND button, Annotations &annotations) : button_(button), annotations_(annotations) {}

    HWND button() const { return button_; }

    // A new state: a button disabled now passes its keyboard focus on to
    // the next tab stop; the tooltip and the description follow.
    void show(const form::CarryOverState &state);
    // Its description as the state has it, once the annotations are started.
    void describe(const form::CarryOverState &state);

    // The tooltip, once the window has been painted: its tool in `tips`
    // over the button's rectangle in the window's client area.
    void addToolTip(HWND tips, const RECT &rect, const form::CarryOverState &state);
    // The button's rectangle at a new density.
    void placeToolTip(const RECT &rect);

private:
    HWND button_;
    Annotations &annotations_;
    HWND tips_ = nullptr;
};

}  // namespace voltrane::win32
