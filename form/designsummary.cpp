#include "form/designsummary.h"

#include "calc/text.h"
#include "form/groups.h"
#include "form/mainformtable.h"
#include "identity/identity.h"

#include <algorithm>
#include <vector>

namespace voltrane::form {

namespace {

// Quantities top to bottom as the window shows their fields.
std::vector<Quantity> onScreen(const QuantityList &quantities)
{
    std::vector<Quantity> out(quantities.begin(), quantities.end());
    std::stable_sort(out.begin(), out.end(), [](Quantity a, Quantity b) {
        return controlRow(fieldOf(a)).rect.top < controlRow(fieldOf(b)).rect.top;
    });
    return out;
}

// How the window names a field: its accessible name where its caption does
// not say what it is (μ's «u»), else its label's caption.
std::u32string labelText(Quantity quantity)
{
    const Control field = fieldOf(quantity);
    if (*accessibleName(field))
        return fromUtf8(accessibleName(field));
    const Control label = labelOf(field);
    return fromUtf8(label == Control::None ? controlName(field) : controlRow(label).text);
}

// An input's text and the unit its field is in: «15 кГц»; a plain number,
// or a field holding nothing, as it is.
std::u32string withFieldUnit(Quantity input, const std::u32string &text)
{
    const std::string unit = fieldUnitOf(input);
    const bool blank = text.find_first_not_of(U' ') == std::u32string::npos;
    return unit.empty() || blank ? text : text + U' ' + fromUtf8(unit);
}

}  // namespace

std::u32string summaryHeading()
{
    return fromUtf8(std::string(identity::kAppTitle) + " " + identity::kVersion);
}

std::u32string designSummary(const std::function<std::u32string(Quantity input)> &inputText,
                             const std::function<const ResultSlot &(Quantity result)> &result)
{
    std::u32string text = summaryHeading() + U'\n';
    for (const GroupRow &group : kGroups) {
        if (!text.empty())
            text += U'\n';
        text += fromUtf8(controlRow(group.box).text) + U'\n';
        for (Quantity input : onScreen(group.inputs))
            text += labelText(input) + U": " + withFieldUnit(input, inputText(input)) + U'\n';
        for (Quantity quantity : onScreen(group.results)) {
            const ResultSlot &shown = result(quantity);
            text += labelText(quantity) + U": " + (shown.text.empty() ? fromUtf8(kNoResult) : shown.text);
            if (shown.state == ResultState::Stale)
                text += U' ' + fromUtf8(kStaleMark);
            else if (shown.state == ResultState::TypedOver)
                text += U' ' + fromUtf8(kTypedOverMark);
            text += U'\n';
            if (shown.state != ResultState::Current)
                continue;  // its notes belong to a result it no longer holds
            for (const std::u32string &line : shown.notes.warnings)
                text += U"  " + line + U'\n';
            for (const std::u32string &line : shown.notes.derived)
                text += U"  " + line + U'\n';
        }
    }
    return text;
}

}  // namespace voltrane::form
