#include "form/resultview.h"

#include "calc/text.h"

#include <algorithm>

namespace voltrane::form {

namespace {

std::u32string joined(const std::u32string &head, const std::vector<std::u32string> &lines)
{
    std::u32string out = head;
    for (const std::u32string &line : lines) {
        if (!out.empty())
            out += U'\n';
        out += line;
    }
    return out;
}

// What a result that does not hold says instead of notes.
std::u32string stateNote(ResultState state)
{
    return fromUtf8(state == ResultState::TypedOver ? kTypedOverNote : kStaleNote);
}

}  // namespace

bool ResultView::operator==(const ResultView &other) const
{
#define VOLTRANE_RESULT_VIEW_EQUAL(type, name, initialiser) &&name == other.name
    return true VOLTRANE_RESULT_VIEW_MEMBERS(VOLTRANE_RESULT_VIEW_EQUAL);
#undef VOLTRANE_RESULT_VIEW_EQUAL
}

ResultView makeResultView(const ResultSlot &result, Align align, const ResultMetrics &metrics)
{
    const std::u32string &text = result.text;
    const ResultState state = result.state;
    const ResultNotes &notes = result.notes;
    ResultView view;
    view.text = text;
    view.state = state;
    const bool current = state == ResultState::Current;
    view.ink = current ? ResultInk::Normal : ResultInk::Grey;
    view.focusedInk = state == ResultState::Stale ? ResultInk::Grey : ResultInk::Normal;

    const PlacedFit placed = placeText(text, align, metrics);
    view.fit = placed.fit;
    view.align = placed.align;
    view.inkLeft = placed.inkLeft;

    if (current) {
        view.mark = notes.warned();
        view.notesMark = !notes.warned() && !notes.empty();
        view.toolTip = joined(joined(text, notes.warnings), notes.derived);
        view.description = joined(joined({}, notes.warnings), notes.derived);
        view.toolTipOnFocus = !notes.empty();
    } else {
        const std::u32string note = stateNote(state);
        view.toolTip = text.empty() ? note : text + U'\n' + note;
        view.description = note;
    }
    return view;
}

WarningMark warningMarkBeside(const Rect &field, int dpi)
{
    const int width = 2 * scaled(kWarningMarkHalfWidth, dpi);
    const int height = scaled(kWarningMarkHeight, dpi);
    const int left = field.left - scaled(kWarningMarkGap, dpi) - width;
    const int top = field.top + (field.height - height) / 2;
    // The exclamation: a stroke and a square dot as wide as it, centred.
    const int stroke = 2 * scaled(1, dpi);
    const int strokeLeft = left + width / 2 - stroke / 2;
    WarningMark mark;
    mark.bounds = {left, top, width, height};
    mark.triangle = {Point{left + width / 2, top}, Point{left + width, top + height}, Point{left, top + height}};
    mark.bar = {strokeLeft, top + scaled(3, dpi), stroke, scaled(4, dpi)};
    mark.dot = {strokeLeft, top + scaled(8, dpi), stroke, stroke};
    return mark;
}

NotesMark notesMarkBeside(const Rect &field, int dpi)
{
    const int size = scaled(kNotesMarkSize, dpi);
    const int left = field.left - scaled(kWarningMarkGap, dpi) - size;
    const int top = field.top + (field.height - size) / 2;
    NotesMark mark;
    mark.bounds = {left, top, size, size};
    mark.stroke = scaled(1, dpi);
    // The «i»: a dot and, below it, a stroke as wide, centred in the
    // circle, clear of the outline; in proportion to the circle (a sixth of
    // it wide) so that it reads as a letter at every density.
    const int width = (size + 3) / 6;
    const int stemLeft = left + (size - width) / 2;
    mark.dot = {stemLeft, top + (size + 2) / 4, width, width};
    const int stemTop = mark.dot.bottom() + std::max(1, size / 12);
    mark.stem = {stemLeft, stemTop, width, top + size - (size + 2) / 5 - stemTop};
    return mark;
}

}  // namespace voltrane::form
