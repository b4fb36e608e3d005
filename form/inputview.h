#pragma once

#include "form/mainformtable.h"
#include "form/resultfit.h"

#include <string>

// One input field, as a window draws it while the field does not have the
// keyboard focus, and what it says of it: derived by the flow from the
// field's text and its measure, and handed to the window once per change of
// what it shows, as a result field's view is (resultview.h).
//
// An input's number is the user's, and a carried or picked one can be
// longer than the field was designed for («222,222» in the ring's 60-px L).
// So an input is fitted by the results' rule (resultfit.h): whole at the
// largest size that fits, down to the smallest, else its start and the cut
// mark, with the whole text in its tooltip and accessible description —
// never a number with a digit scrolled out of sight in a field that is not
// being edited. While focused the field is the toolkit's edit at the
// control's font, scrolling to its caret as any edit does; when the focus
// leaves, its view starts again at the first character.
//
// How a front-end uses it (flow.h):
//  - FieldAccess::inputMetrics(field) measures as resultMetrics does;
//  - FieldAccess::showInputView(field, view): while the field does not have
//    the keyboard focus the window draws `fit.shown` at `fit.pixelSize` from
//    `inkLeft` in the ink area, in the field's ordinary text colour; it sets
//    the tooltip and accessible description; it never sets the text (the
//    field holds it: it is what the view was made from);
//  - when the field gets the keyboard focus from the keyboard (Tab, a
//    shortcut), the window shows the tooltip beside it as a hover does
//    (`toolTipOnFocus`; placed by toolTipBeside, tooltipplace.h) and hides it
//    when the focus leaves, on Escape or on the next key;
//  - when it loses the focus, the edit's own scrolling goes back to the
//    first character (its caret to the start), so that a later edit starts
//    from the sign and the leading digits too.
namespace voltrane::form {

// X(type, name, initialiser), as the result view's list.
#define VOLTRANE_INPUT_VIEW_MEMBERS(X)                                                                         \
    /* The whole text the field holds. */                                                                      \
    X(std::u32string, text, {})                                                                                \
    /* The text as drawn while not focused, placed by the results' rule (placeText). */                        \
    X(ResultFit, fit, {})                                                                                      \
    X(Align, align, Align::Left)                                                                               \
    X(int, inkLeft, 0)                                                                                         \
    /* The unit and usual range (inputHint); a cut text: the whole text first, then the hint. The */          \
    /* description says the same. */                                                                          \
    X(std::u32string, toolTip, {})                                                                             \
    X(std::u32string, description, {})                                                                         \
    /* Whether keyboard focus shows the tooltip beside the field: the unit is worth telling there. */         \
    X(bool, toolTipOnFocus, false)

struct InputView {
#define VOLTRANE_INPUT_VIEW_MEMBER(type, name, initialiser) type name = initialiser;
    VOLTRANE_INPUT_VIEW_MEMBERS(VOLTRANE_INPUT_VIEW_MEMBER)
#undef VOLTRANE_INPUT_VIEW_MEMBER

    bool operator==(const InputView &other) const;
    bool operator!=(const InputView &other) const { return !(*this == other); }
};

// The view of an input field (its designed alignment and hint are the
// table's) holding `text`, as it measures.
InputView makeInputView(Control field, const std::u32string &text, const FieldMetrics &metrics);

}  // namespace voltrane::form
