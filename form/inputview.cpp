/*
 * Turns an input field's text and measure into the view a window draws, and compares two views
 * member by member so that a change in any of them shows.
 */
#include "form/inputview.h"

#include "calc/text.h"

namespace voltrane::form {

bool InputView::operator==(const InputView &other) const
{
// Each member adds one && term to the return below, so a member added to the list is compared too.
#define VOLTRANE_INPUT_VIEW_EQUAL(type, name, initialiser) &&name == other.name
    return true VOLTRANE_INPUT_VIEW_MEMBERS(VOLTRANE_INPUT_VIEW_EQUAL);
#undef VOLTRANE_INPUT_VIEW_EQUAL
}

InputView makeInputView(Control field, const std::u32string &text, const FieldMetrics &metrics)
{
    InputView view;
    view.text = text;
    const PlacedFit placed = placeText(text, controlRow(field).align, metrics);
    view.fit = placed.fit;
    view.align = placed.align;
    view.inkLeft = placed.inkLeft;
    const std::u32string hint = fromUtf8(inputHint(field));
    if (view.fit.whole)
        view.toolTip = hint;
    else
        view.toolTip = hint.empty() ? text : text + U'\n' + hint;
    view.description = view.toolTip;
    view.toolTipOnFocus = !hint.empty();
    return view;
}

}  // namespace voltrane::form
