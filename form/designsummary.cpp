#include "form/designsummary.h"

#include "calc/text.h"

#include <algorithm>
#include <vector>

namespace voltrane::form {

namespace {

// A group's edit fields that are inputs (or results), top to bottom as the
// window shows them.
std::vector<Control> fieldsOf(Control group, bool inputs)
{
    std::vector<Control> fields;
    for (const ControlRow &row : mainFormControls())
        if (row.parent == group && row.kind == ControlKind::Edit && isInputField(row.id) == inputs)
            fields.push_back(row.id);
    std::stable_sort(fields.begin(), fields.end(),
                     [](Control a, Control b) { return controlRow(a).rect.top < controlRow(b).rect.top; });
    return fields;
}

std::u32string labelText(Control field)
{
    const Control label = labelOf(field);
    return fromUtf8(label == Control::None ? controlName(field) : controlRow(label).text);
}

}  // namespace

std::u32string designSummary(const std::function<std::u32string(Control)> &inputText,
                             const std::function<SummaryResult(Control)> &result)
{
    std::u32string text;
    for (const ControlRow &group : mainFormControls()) {
        if (group.kind != ControlKind::GroupBox)
            continue;
        if (!text.empty())
            text += U'\n';
        text += fromUtf8(group.text) + U'\n';
        for (Control field : fieldsOf(group.id, true))
            text += labelText(field) + U": " + inputText(field) + U'\n';
        for (Control field : fieldsOf(group.id, false)) {
            const SummaryResult shown = result(field);
            text += labelText(field) + U": " + (shown.text.empty() ? fromUtf8(kNoResult) : shown.text);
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
