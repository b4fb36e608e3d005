#pragma once

#include "form/geometry.h"
#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "form/resultnotes.h"

#include <array>
#include <string>

// One result field, whole: everything a window draws and says of it, decided
// here once per change and handed to the window once. A window only draws a
// ResultView (as a toolkit's style draws a widget from one option value); it
// never asks the flow back and keeps no state of its own about the result.
//
// How a front-end uses it (flow.h):
//  - FieldAccess::resultMetrics(field) tells the flow how wide the field's
//    ink area is and how wide a text's ink is at a size, in the window's own
//    pixels: the one thing only a toolkit can measure.
//  - FieldAccess::showView(field, view) hands the field its view: the
//    window sets the field's text where it differs (never while the user's
//    own typing is what it holds), draws `fit.shown` at `fit.pixelSize` from
//    `inkLeft` in the ink area, in the ink `ink` names, with the warning mark
//    beside the field when `mark`, and sets its tooltip and accessible
//    description.
//  - When a field whose view has `toolTipOnFocus` gets the keyboard focus,
//    the window shows its tooltip next to it, as a hover does, and hides it
//    when the focus leaves, on Escape or on the next key.
//  - The window tells the flow what changes the view: the user's own edits
//    of a result field (MainFormFlow::resultEdited), a result field's
//    keyboard focus (MainFormFlow::resultFocusChanged) and anything that
//    changes its measure (a new density, font or size: MainFormFlow::refit,
//    refitAll; refitAll once its fields exist gives each its first view).
namespace voltrane::form {

// What a stale result's tooltip and accessible description say: it does not
// belong to its group's inputs as they stand.
constexpr char kStaleNote[] = "Не пересчитано для текущих данных";
// What a result the user typed over says: the number is theirs, not computed.
constexpr char kTypedOverNote[] = "Введено вручную, не рассчитано";

enum class ResultState {
    Current,    // computed from the group's inputs as they stand
    Stale,      // computed, but an input changed since (or never computed)
    TypedOver,  // the user typed into it after it was computed
};

// The colour of the text: the field's ordinary text colour, or the
// disabled-text colour of a result that does not hold (stale; typed over,
// once the focus has left it: while typed it keeps the ordinary ink).
enum class ResultInk { Normal, Grey };

// How far a result's ink keeps from a field's frame, and the size the form
// layer fits it to, in the window's own pixels.
struct ResultMetrics {
    int available = 0;           // the ink area's width: the field inside its frame, less kResultInkMargin each side
    int designPixelSize = 0;     // the control font's size, the largest a result is drawn at (fitResult's unit)
    MeasureText measure;         // a text's ink width at a pixel size (fitResult's measure)
};

struct ResultView {
    std::u32string text;                   // the whole text the field holds
    ResultState state = ResultState::Stale;
    ResultInk ink = ResultInk::Normal;
    bool focused = false;                  // has the keyboard focus (as the window told)
    // The text as drawn: whole at the fitted size, or its start and the cut
    // mark at the smallest; placed by one rule for both windows: the group's
    // designed alignment for a whole text, a cut text from the left.
    ResultFit fit{};
    Align align = Align::Left;
    int inkLeft = 0;                       // where the shown text's ink begins, from the ink area's left
    // The warning mark, drawn beside the field (warningMarkBeside): a
    // current result the design checks warn about.
    bool mark = false;
    ResultNotes notes;                     // the checks' notes of a current result; empty otherwise
    std::u32string toolTip;                // the whole text, then the notes or the state's note
    std::u32string description;            // the same without the text; empty with nothing to say
    // Whether keyboard focus shows the tooltip next to the field, as a hover
    // does: the field has notes to tell.
    bool toolTipOnFocus = false;

    bool operator==(const ResultView &other) const;
    bool operator!=(const ResultView &other) const { return !(*this == other); }
};

// The view of a result field from what the flow knows of it: its text, its
// state, whether it has the focus, its notes (ignored unless current) and
// how it measures. `align` is the field's designed alignment.
ResultView makeResultView(const std::u32string &text, ResultState state, bool focused, const ResultNotes &notes,
                          Align align, const ResultMetrics &metrics);

// ---- The warning mark, beside the field --------------------------------------

struct Point {
    int x;
    int y;
};

// A warning sign: a triangle with an exclamation mark cut out of it, in the
// pixels of the field's parent (see warningMarkBeside). The triangle is
// filled in the system's text colour, the bar and dot of the exclamation in
// its base (window) colour, so it stays readable in any colour scheme, high
// contrast included.
struct WarningMark {
    Rect bounds;                    // the box the sign takes
    std::array<Point, 3> triangle;  // apex, bottom right, bottom left: filled in the text colour
    Rect bar;                       // the exclamation's stroke: filled in the base colour
    Rect dot;                       // its dot: filled in the base colour
};

// The sign's size at 96 dpi.
constexpr int kWarningMarkHalfWidth = 6;  // the width is twice this, so the apex is centred
constexpr int kWarningMarkHeight = 11;

// Where the mark goes at a density: right of a label's text and left of its
// field, outside the field, vertically centred on it. `field` is the field's
// rectangle in its parent's pixels at that density; the result is in the
// same pixels. The gap it keeps from the field, at 96 dpi (the narrowest
// room between a result's label text and its field is Ipeak's, 24 px, which
// holds the gap, the 12-px sign and a margin before the text):
constexpr int kWarningMarkGap = 4;
WarningMark warningMarkBeside(const Rect &field, int dpi);

}  // namespace voltrane::form
