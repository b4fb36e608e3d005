#pragma once

#include "calc/checks.h"
#include "calc/quantity.h"
#include "form/geometry.h"

#include <array>
#include <string>
#include <vector>

// What a result field says besides its text: the design checks' notes in
// words, and the warning mark a warned result carries. Both front-ends draw
// and describe a result from these alone, so they look and read the same.
//
// How a front-end uses it:
//  - The flow (flow.h) calls FieldAccess::showNotes(field, notes) whenever a
//    result field's notes change, once per change; a stale field's notes are
//    empty. The front-end keeps them with the field (or asks
//    MainFormFlow::notes(field) when it needs them).
//  - The user's own edits of a result field (not the program's writes) go to
//    MainFormFlow::resultEdited(field): from the first one the field is
//    stale until the next calculation writes it.
//  - Tooltip: resultToolTip(text, stale, notes). Accessible description:
//    resultDescription(stale, notes). Both change whenever the text, the
//    staleness or the notes do.
//  - The mark: drawn when showsWarningMark(stale, notes), at
//    warningMark(fieldHeight, dpi) inside the field (the triangle filled in
//    the field's text colour, the bar and dot of the exclamation in its base
//    colour, so it stays readable in any colour scheme, high contrast
//    included). While it is drawn, the result is fitted (resultfit.h) in
//    the ink area less warningMarkRoom(inkLeft, dpi) on its left, and
//    centred, where the field centres, in what is left.
namespace voltrane::form {

// What begins each warning line.
constexpr char kWarningPrefix[] = "Внимание: ";

// One result's notes, whole lines of text.
struct ResultNotes {
    std::vector<std::u32string> warnings;  // each beginning with kWarningPrefix
    std::vector<std::u32string> derived;   // derived values, one per line
    // A warning says the design cannot work as entered (an input not above
    // zero that the result is computed from; an output not below the input):
    // the result has no derived values and is not carried over.
    bool invalid = false;

    bool warned() const { return !warnings.empty(); }
    bool empty() const { return warnings.empty() && derived.empty(); }
    bool operator==(const ResultNotes &other) const
    {
        return warnings == other.warnings && derived == other.derived && invalid == other.invalid;
    }
    bool operator!=(const ResultNotes &other) const { return !(*this == other); }
};

// The words for one result's findings (the others' are ignored), numbers
// with the given decimal separator: four significant digits with an SI prefix
// on the unit («2,500 нФ», «929,7 А/м»), units in Russian.
ResultNotes notesFor(Quantity result, const std::vector<Finding> &findings, char32_t separator);

// A result field's tooltip: its whole text, then each warning, then the
// derived values, one per line; a stale field has no notes and ends with
// kStaleNote instead (flow.h).
std::u32string resultToolTip(const std::u32string &text, bool stale, const ResultNotes &notes);
// Its accessible description: the same lines without the text (the
// accessible value has it); kStaleNote for a stale field; empty for a field
// with nothing to say.
std::u32string resultDescription(bool stale, const ResultNotes &notes);
// Whether the field draws the warning mark: warned and current.
bool showsWarningMark(bool stale, const ResultNotes &notes);

// ---- The warning mark -------------------------------------------------------

struct Point {
    int x;
    int y;
};

// A warning sign: a triangle with an exclamation mark cut out of it. All in
// pixels relative to the field's outer top-left corner.
struct WarningMark {
    Rect bounds;                    // the box the sign takes
    std::array<Point, 3> triangle;  // apex, bottom right, bottom left: filled in the text colour
    Rect bar;                       // the exclamation's stroke: filled in the base colour
    Rect dot;                       // its dot: filled in the base colour
};

// The design at 96 dpi: the sign's distance from the field's left edge, its
// size, and the gap it keeps from the result's ink.
constexpr int kWarningMarkLeft = 4;
constexpr int kWarningMarkHalfWidth = 6;  // the width is twice this, so the apex is centred
constexpr int kWarningMarkHeight = 11;

// The mark at a density (96 for the design), vertically centred in a field
// of that height (in the same pixels).
WarningMark warningMark(int fieldHeight, int dpi);

// How much of the result's ink area the mark takes, at a density: the ink
// area whose left edge is `inkLeft` pixels from the field's outer left edge
// starts again kResultInkMargin right of the mark.
int warningMarkRoom(int inkLeft, int dpi);

}  // namespace voltrane::form
