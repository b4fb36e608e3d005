#include "form/resultfit.h"

namespace voltrane::form {

ResultFit fitResult(const std::u32string &text, int available, int designPixelSize, const MeasureText &measure)
{
    const int smallest = designPixelSize < kMinResultPixelSize ? designPixelSize : kMinResultPixelSize;
    // Most results fit at the design size: one measurement.
    for (int size = designPixelSize; size >= smallest; --size) {
        if (measure(text, size) <= available)
            return {size, true, text};
    }
    // The longest start that fits with the mark: the width grows with the
    // length, so a binary search over it.
    std::size_t fits = 0;
    std::size_t tooLong = text.size();
    while (tooLong - fits > 1) {
        const std::size_t middle = fits + (tooLong - fits) / 2;
        if (measure(text.substr(0, middle) + kCutMark, smallest) <= available)
            fits = middle;
        else
            tooLong = middle;
    }
    return {smallest, false, text.substr(0, fits) + kCutMark};
}

PlacedFit placeText(const std::u32string &text, Align align, const FieldMetrics &metrics)
{
    PlacedFit placed;
    if (text.empty() || !metrics.measure) {
        placed.fit = {metrics.designPixelSize, true, text};
        placed.align = align;
        return placed;
    }
    placed.fit = fitResult(text, metrics.available, metrics.designPixelSize, metrics.measure);
    placed.align = placed.fit.whole ? align : Align::Left;
    if (placed.align == Align::Center) {
        const int width = metrics.measure(placed.fit.shown, placed.fit.pixelSize);
        if (width < metrics.available)
            placed.inkLeft = (metrics.available - width) / 2;
    }
    return placed;
}

}  // namespace voltrane::form
