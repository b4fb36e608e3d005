#pragma once

#include "form/geometry.h"

#include <functional>
#include <string>

// Results are written into fields designed for about seven characters at the
// control font, but a result can be longer («5333,333», «-1234567,890»,
// «-9,999E+99»). A field shows a result whole at the largest font size that
// fits, down to a size still easy to read; past that it shows the start (the
// sign and the leading digits) followed by a visible cut mark, never a cut
// number that looks whole. The whole text is also the field's tooltip and
// accessible value, and a copy takes it all.
namespace voltrane::form {

// Sizes are pixels at 96 dpi; a front-end scales them with the density.
constexpr int kMinResultPixelSize = 11;
// The room kept between a result's ink and the field's frame, on each side.
constexpr int kResultInkMargin = 2;
// What ends a result that does not fit whole.
constexpr char32_t kCutMark = U'…';

struct ResultFit {
    int pixelSize;        // the font size to draw at
    bool whole;           // whether `shown` is the whole text
    std::u32string shown; // the text to draw: the whole text, or its start and kCutMark

    bool operator==(const ResultFit &other) const
    {
        return pixelSize == other.pixelSize && whole == other.whole && shown == other.shown;
    }
    bool operator!=(const ResultFit &other) const { return !(*this == other); }
};

// measure(text, pixelSize): the width of the text's ink drawn at that size,
// in the unit of `available` (the field's width for ink, its frame and
// kResultInkMargin on each side taken off).
using MeasureText = std::function<int(const std::u32string &text, int pixelSize)>;

ResultFit fitResult(const std::u32string &text, int available, int designPixelSize, const MeasureText &measure);

// How a field measures, in the window's own pixels: the one thing only a
// toolkit can tell. Result and input fields measure alike.
struct FieldMetrics {
    int available = 0;        // the ink area's width: the field inside its frame, less kResultInkMargin each side
    int designPixelSize = 0;  // the control font's size, the largest a text is drawn at (fitResult's unit)
    MeasureText measure;      // a text's ink width at a pixel size (fitResult's measure)
};

// A text fitted into its field and placed there, by one rule for every
// field of both windows: the field's designed alignment for a whole text,
// a cut one from the left (its start, the sign and the leading digits,
// is what it shows); the ink from `inkLeft` in the ink area.
struct PlacedFit {
    ResultFit fit;
    Align align = Align::Left;
    int inkLeft = 0;
};
// Without a measure (a window that cannot measure yet) or a text, the text
// whole at the design size.
PlacedFit placeText(const std::u32string &text, Align align, const FieldMetrics &metrics);

}  // namespace voltrane::form
