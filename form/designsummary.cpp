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

// The catalogue ring the ring group knows: «Кольцо: Magnetics 0077083A7, материал Kool Mµ 60».
std::u32string ringLine(const Ring &ring)
{
    std::u32string text = fromUtf8("Кольцо: ") + fromUtf8(ring.maker) + U' ' + fromUtf8(ring.partNumber);
    if (ring.material)
        text += fromUtf8(", материал ") + fromUtf8(ring.material->name);
    return text;
}

// An input's text and the unit its field is in, where its label does not
// already end with it: «Частота преобразования: 15 кГц», but «D1, мм: 29,5»;
// a plain number, or a field holding nothing, as it is.
std::u32string withFieldUnit(Quantity input, const std::u32string &label, const std::u32string &text)
{
    const std::u32string unit = fromUtf8(fieldUnitOf(input));
    const bool blank = text.find_first_not_of(U' ') == std::u32string::npos;
    const bool named = label.size() > unit.size() && label.compare(label.size() - unit.size(), unit.size(), unit) == 0 &&
                       (label[label.size() - unit.size() - 1] == U' ');
    return unit.empty() || blank || named ? text : text + U' ' + unit;
}

}  // namespace

std::u32string summaryHeading()
{
    return fromUtf8(std::string(identity::kAppTitle) + " " + identity::kVersion);
}

std::u32string designSummary(const std::function<std::u32string(Quantity input)> &inputText,
                             const std::function<const ResultSlot &(Quantity result)> &result,
                             const RingSummary &ring)
{
    std::u32string text = summaryHeading() + U'\n';
    for (const GroupRow &group : kGroups) {
        if (!text.empty())
            text += U'\n';
        text += fromUtf8(controlRow(group.box).text) + U'\n';
        for (Quantity input : onScreen(group.inputs))
            text += labelText(input) + U": " + withFieldUnit(input, labelText(input), inputText(input)) + U'\n';
        if (group.group == Group::Toroid && ring.ring)
            text += ringLine(*ring.ring) + U'\n';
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
        if (group.group == Group::Toroid && !ring.losses.empty())
            text += ring.losses + U'\n';
    }
    return text;
}

}  // namespace voltrane::form
