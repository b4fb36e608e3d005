#pragma once

#include "form/geometry.h"
#include "form/resultfit.h"
#include "form/resultslot.h"

#include <array>
#include <string>

// One result field, whole: everything a window draws and says of it,
// derived from the flow's model of the result (resultslot.h) whenever that
// or the field's measure changes, and handed to the window once per change
// of what it shows. A window only draws a ResultView (as a toolkit's style
// draws a widget from one option value) and applies its own keyboard focus
// to it; it never asks the flow for a view.
//
// How a front-end uses it (flow.h):
//  - FieldAccess::resultMetrics(field) tells the flow how wide the field's
//    ink area is and how wide a text's ink is at a size, in the window's own
//    pixels: the one thing only a toolkit can measure.
//  - FieldAccess::showView(field, view) hands the field its view: the
//    window sets the field's text where it differs (never while the user's
//    own typing is what it holds), draws `fit.shown` at `fit.pixelSize` from
//    `inkLeft` in the ink area, in `ink`, or in `focusedInk` while the field
//    has the keyboard focus, with the warning mark beside the field when
//    `mark` or the notes mark when `notesMark` (never both), and sets its
//    tooltip and accessible description. Each mark belongs to its field
//    for assistive technology (its label, or a child of it), named
//    kWarningMarkName or kNotesMarkName and described as the field is;
//    hovering a mark shows the field's tooltip.
//  - A tooltip, hovered or shown by the focus, stands beside the field
//    (toolTipBeside, tooltipplace.h). When a field whose view has
//    `toolTipOnFocus` gets the keyboard focus, the window shows its tooltip
//    there, as a hover does, and hides it when the focus leaves, on Escape
//    or on the next key.
//  - The window tells the flow what may change the view: every change
//    notification of a result field's text (MainFormFlow::resultEdited,
//    which finds whether the text is another) and anything that changes its
//    measure (a new density, font or size: MainFormFlow::refit, refitAll;
//    rehandAll where the fields' fonts were made anew). A focus change is
//    the window's alone: the view holds what each focus state needs.
namespace voltrane::form {

// What a stale result's tooltip and accessible description say: it does not
// belong to its group's inputs as they stand.
constexpr char kStaleNote[] = "Не пересчитано для текущих данных";
// What a result the user typed over says: the number is theirs, not computed.
constexpr char kTypedOverNote[] = "Введено вручную, не рассчитано";

// The colour of the text: the field's ordinary text colour, or the
// disabled-text colour of a result that does not hold.
enum class ResultInk { Normal, Grey };

// How a result field measures (resultfit.h): an input field measures alike.
using ResultMetrics = FieldMetrics;

// The view's members, once: the struct and its equality are made from this
// list, so that a member added is compared (and its change handed) too.
// X(type, name, initialiser)
#define VOLTRANE_RESULT_VIEW_MEMBERS(X)                                                                        \
    /* The whole text the field holds. */                                                                      \
    X(std::u32string, text, {})                                                                                \
    X(ResultState, state, ResultState::Stale)                                                                  \
    /* The ink unfocused: grey for a result that does not hold (stale, or typed over). */                      \
    X(ResultInk, ink, ResultInk::Normal)                                                                       \
    /* The ink while the field has the keyboard focus: a result typed over keeps the ordinary ink while it */  \
    /* is typed (grey there would look disabled). */                                                           \
    X(ResultInk, focusedInk, ResultInk::Normal)                                                                \
    /* The text as drawn: whole at the fitted size, or its start and the cut mark at the smallest; placed */   \
    /* by one rule for both windows: the group's designed alignment for a whole text, a cut one from the */    \
    /* left, its ink from inkLeft in the ink area. */                                                          \
    X(ResultFit, fit, {})                                                                                      \
    X(Align, align, Align::Left)                                                                               \
    X(int, inkLeft, 0)                                                                                         \
    /* The warning mark, drawn beside the field (warningMarkBeside): a current result the checks warn of. */  \
    X(bool, mark, false)                                                                                       \
    /* The notes mark in the warning mark's place (notesMarkBeside): a current result with notes and no */     \
    /* warning, so that notes are found without hovering every field. Never with `mark`. */                   \
    X(bool, notesMark, false)                                                                                  \
    /* The whole text, then the notes or the state's note; the description is the same without the text, */  \
    /* empty with nothing to say. */                                                                           \
    X(std::u32string, toolTip, {})                                                                             \
    X(std::u32string, description, {})                                                                         \
    /* Whether keyboard focus shows the tooltip next to the field, as a hover does: it has notes to tell. */  \
    X(bool, toolTipOnFocus, false)

struct ResultView {
#define VOLTRANE_RESULT_VIEW_MEMBER(type, name, initialiser) type name = initialiser;
    VOLTRANE_RESULT_VIEW_MEMBERS(VOLTRANE_RESULT_VIEW_MEMBER)
#undef VOLTRANE_RESULT_VIEW_MEMBER

    bool operator==(const ResultView &other) const;
    bool operator!=(const ResultView &other) const { return !(*this == other); }
};

// The view of a result field from the flow's model of it (its notes are
// ignored unless it is current) and how it measures. `align` is the field's
// designed alignment.
ResultView makeResultView(const ResultSlot &result, Align align, const ResultMetrics &metrics);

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

// ---- The notes mark, in the warning mark's place -----------------------------

// A quiet sign of a result's notes: a thin circle with a small «i» in it, a
// shape of its own, in the system's text colour on whatever lies under it
// (nothing is filled), so it reads in any colour scheme, high contrast
// included, and is told from the warning sign at a glance.
struct NotesMark {
    Rect bounds;  // the circle's box: its outline is drawn inside it
    int stroke;   // the outline's width
    Rect stem;    // the «i»'s stroke: filled in the text colour
    Rect dot;     // its dot: filled in the text colour
};

// The circle's size at 96 dpi: as wide as the warning sign, so that it
// fits the same gap beside every result field.
constexpr int kNotesMarkSize = 12;
// Where the notes mark goes at a density: where the warning mark goes, its
// right edge kWarningMarkGap left of the field, vertically centred on it.
NotesMark notesMarkBeside(const Rect &field, int dpi);

// What assistive technology calls the marks; their description is the
// field's. Each belongs to its field (a window makes it the field's
// accessible label or child, never an anonymous element).
constexpr char kWarningMarkName[] = "Предупреждение";
constexpr char kNotesMarkName[] = "Примечания";

}  // namespace voltrane::form
