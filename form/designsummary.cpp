#include "form/designsummary.h"

#include "calc/text.h"
#include "form/groups.h"
#include "form/mainformtable.h"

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

std::u32string labelText(Quantity quantity)
{
    const Control field = fieldOf(quantity);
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

}  // namespace

std::u32string designSummary(const std::function<std::u32string(Quantity input)> &inputText,
                             const std::function<const ResultSlot &(Quantity result)> &result,
                             const RingSummary &ring)
{
    std::u32string text;
    for (const GroupRow &group : kGroups) {
        if (!text.empty())
            text += U'\n';
        text += fromUtf8(controlRow(group.box).text) + U'\n';
        for (Quantity input : onScreen(group.inputs))
            text += labelText(input) + U": " + inputText(input) + U'\n';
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
