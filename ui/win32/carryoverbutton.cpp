#include "ui/win32/carryoverbutton.h"

#include "ui/win32/tooltips.h"
#include "ui/win32/win32util.h"

#include <commctrl.h>

namespace voltrane::win32 {

void CarryOverButton::show(const form::CarryOverState &state)
{
    if (!state.enabled && GetFocus() == button_) {
        // A disabled window keeps the focus it has: it goes on to the next stop.
        if (HWND next = GetNextDlgTabItem(GetParent(button_), button_, FALSE); next && next != button_)
            SetFocus(next);
    }
    EnableWindow(button_, state.enabled);
    describe(state);
    ToolTipTool(tips_, GetParent(button_), button_).setText(utf16(state.toolTip));
}

void CarryOverButton::describe(const form::CarryOverState &state)
{
    // What the button does, then, while it is disabled, why (its tooltip).
    annotations_.setDescription(button_, utf16(state.description));
}

void CarryOverButton::addToolTip(HWND tips, const RECT &rect, const form::CarryOverState &state)
{
    tips_ = tips;
    ToolTipTool(tips_, GetParent(button_), button_).add(TTF_SUBCLASS, utf16(state.toolTip), rect);
}

void CarryOverButton::placeToolTip(const RECT &rect)
{
    ToolTipTool(tips_, GetParent(button_), button_).setRect(rect);
}

}  // namespace voltrane::win32
