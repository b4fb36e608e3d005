#pragma once

#include <functional>

// Results are written into fields designed for about seven characters at the
// control font, but a result can be longer («5333,333», «-1234567,890»,
// «-9,999E+99»). A field must never show only the end of a number: where the
// whole text does not fit at the design size, the field shrinks the font for
// that text down to the size that fits, no smaller than kMinResultPixelSize;
// past that it shows the start (sign and leading digits). The whole text is
// also the field's tooltip and accessible value, and a copy takes it all.
namespace voltrane::form {

constexpr int kMinResultPixelSize = 8;

struct ResultFit {
    int pixelSize;  // the font size to draw the text at
    bool whole;     // whether the whole text fits at that size; if not, show its start
};

// measure(pixelSize) gives the width of the text drawn at that size, in the
// same unit as available (the field's text area).
ResultFit fitResult(int available, int designPixelSize, const std::function<int(int pixelSize)> &measure);

}  // namespace voltrane::form
