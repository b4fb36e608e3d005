#pragma once

#include "form/geometry.h"
#include "form/picker.h"
#include "form/resultfit.h"

#include <optional>
#include <string>
#include <vector>

// The picker's curve: L against the current for the selected ring, from 0 to
// 1,5·I. A powder core's L falls with the field (its DC-bias fit:
// L(I) = AL0·N²·μ(H)/μi, H = N·I/l_e); a ferrite's is flat up to the current
// at which B reaches its design limit (80 % of Bsat at 100 °C), marked, with
// no curve past it. The design point I (and the converter's Iout when its
// design is carried) are marked and the wanted L is a line. The form layer
// computes the points, the ticks and every label once; a window only draws
// what layOutCurve hands it.
namespace voltrane::form {

// The current span drawn: 0 to kCurveCurrentSpan·I.
constexpr double kCurveCurrentSpan = 1.5;
// Points of a powder's curve (evenly spaced in current, both ends included).
constexpr int kCurvePoints = 61;
// The L axis ends at most this many times above the highest of the wanted L
// and the marked points' L; a curve that starts higher enters from the top.
constexpr double kCurveTopShare = 4;

// A point in the unit box: x from 0 (left) to 1 (right), y from 0 (bottom)
// to 1 (top).
struct UnitPoint {
    double x = 0;
    double y = 0;
};

// One tick: its value in the axis's unit, its place along the axis (0 to 1)
// and its label in the locale's numbers («0», «2,5», «10»).
struct CurveTick {
    double value = 0;
    double position = 0;
    std::u32string label;
};

// An axis from `low` to `high` in its unit, with nice ticks (1, 2 or 5 times
// a power of ten apart, 3 to 7 of them), the first at low and the last at
// high, and its title with the unit («I, А», «L, мкГн»).
struct CurveAxis {
    double low = 0;
    double high = 1;
    std::vector<CurveTick> ticks;
    std::u32string title;
};

// A marked point: its values (A, µH), its place in the unit box and its label.
struct CurveMark {
    double current = 0;     // A
    double inductance = 0;  // µH
    UnitPoint at;
    std::u32string label;   // «I = 6,9 А», «Iout = 6 А», «80 % Bsat: 12,3 А»
};

struct RingCurve {
    // No curve (no row selected, or a ring without its bare size): only
    // `emptyText` is drawn.
    bool empty = true;
    std::u32string emptyText;
    CurveAxis current;     // x: I (А)
    CurveAxis inductance;  // y: L (мкГн)
    // L against I, left to right, within the unit box; a ferrite's ends at
    // its limit current when that lies within the span; a powder's that
    // starts above the L axis's end begins where it crosses it.
    std::vector<UnitPoint> line;
    // The wanted L as a horizontal line at this height, and its label.
    double wantedY = 0;
    std::u32string wantedLabel;  // «L = 222,222 мкГн»
    CurveMark design;            // at I
    std::optional<CurveMark> output;  // at Iout, carried design only
    std::optional<CurveMark> limit;   // ferrite: where B reaches its design limit, within the span
    // The same figures for a screen reader, in sentences.
    std::u32string textAlternative;
};

// The curve for a judged row of a picker opened for `request`; an empty curve
// (saying why) for a row that has nothing to draw.
RingCurve ringCurve(const PickerRow &row, const PickerRequest &request);
// The empty curve of a list without a selection.
RingCurve noCurve();

// What the note beside the list (TxtPickerDetails) says of the selected row:
// the ring (part number, material, maker, bare size), whether it works or
// its reason, its losses and temperature rise, then the curve's text
// alternative; for no row, the empty curve's text.
std::u32string pickerDetails(const PickerRow *row, const RingCurve &curve, const PickerRequest &request);

// ---- In the curve area's pixels ------------------------------------------------

struct PixelPoint {
    int x = 0;
    int y = 0;
};

// A text placed in the area: its left top corner.
struct PlacedText {
    std::u32string text;
    PixelPoint at;
};

struct PixelTick {
    PixelPoint from, to;  // the tick's short line on its axis
    PlacedText label;
};

// The curve laid out in an area of `area` pixels: the plot's frame (axes on
// its left and bottom edges), the polyline, the wanted L's line, the marks
// and every text placed so that none leaves the area. Lines are in pixels
// from the area's left top corner. A text's box is its left top corner, its
// measured width and the line's height.
//
// The marks' labels and the wanted L's go right of the L axis and above the
// I axis (up to the area's top and right edges), each beside its mark
// (touching the dot's side or corner, or as near as room allows) or just
// above or below the wanted L's line, wherever it covers no other label or
// title, no dot, not the curve, the axes or (a mark's label) the wanted L's
// line; where nothing near is free, the place that covers the least, never
// another label while any place is left that covers none.
struct CurveLayout {
    Rect plot;
    std::vector<PixelPoint> line;
    PixelPoint wantedFrom, wantedTo;
    PlacedText wantedLabel;
    std::vector<PixelTick> currentTicks, inductanceTicks;
    PlacedText currentTitle, inductanceTitle;
    struct Mark {
        PixelPoint at;
        PlacedText label;
    };
    std::vector<Mark> marks;  // the design point, then Iout, then the limit, as present
    // The dot a mark is drawn as: a disc of this radius around `at`, its
    // outline included, which the labels keep clear of.
    int markRadius = 0;
    // An empty curve's text whole, at the left top of its lines (for a
    // window that wraps it itself), and the same text broken into the lines
    // that fit the area's width (at words; a word wider than that at its
    // characters), each line centred, the lines together in the middle.
    std::optional<PlacedText> emptyText;
    std::vector<PlacedText> emptyLines;
};

// `measure`: a text's width at a pixel size; `pixelSize`: the font's size and
// `lineHeight` a line's height, in the area's pixels at `dpi`.
CurveLayout layOutCurve(const RingCurve &curve, Size area, int dpi, const MeasureText &measure, int pixelSize,
                        int lineHeight);

// Nice ticks for a span from 0 to `high`: steps of 1, 2 or 5 times a power
// of ten, 3 to 7 ticks, the last at or above high; the axis ends at the last
// tick. Labels with `separator`. A high that no double's axis holds (not a
// normal double above zero, not finite, or whose last tick would pass the
// largest double) gets the axis of 1.
CurveAxis niceAxis(double high, const char *title, char32_t separator);

// `text` broken into lines no wider than `width` as `measure` measures them
// at `pixelSize`: at spaces (never at a no-break space), the spaces at a
// break dropped; a word wider than `width` alone is broken at its
// characters. No line is empty unless the text is.
std::vector<std::u32string> wrappedLines(const std::u32string &text, int width, const MeasureText &measure,
                                         int pixelSize);

// Whether the segment from `a` to `b` (pixel to pixel) passes through any of the box's pixels.
bool segmentCrosses(PixelPoint a, PixelPoint b, const Rect &box);

}  // namespace voltrane::form
