/*
 * Resamples a premultiplied 32-bit image to a given size in two passes, one per axis. For each
 * target column and row, tapsFor works out once which source pixels count and how much; the passes
 * then only sum weighted channels. Pixels are unpacked to floats in the first pass and packed
 * again only at the end of the second. Each axis chooses its method separately, so one can shrink
 * while the other grows.
 */
#include "ui/win32/picturescale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace voltrane::win32 {

namespace {

// The source pixels one target pixel is made of, with their weights (summing
// to 1), along one axis.
struct Taps {
    // Index of the first source pixel; weights[k] belongs to pixel first + k, so first +
    // weights.size() must not pass the source size.
    int first = 0;
    std::vector<float> weights;
};

// Both sizes must be positive. Shrinking 3 to 2 gives scale 1.5: target 0 takes pixels 0 and 1
// with weights 2/3 and 1/3, target 1 starts at pixel 1 with 1/3 and 2/3.
std::vector<Taps> tapsFor(int sourceSize, int targetSize)
{
    std::vector<Taps> taps(static_cast<std::size_t>(targetSize));
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        Taps &t = taps[static_cast<std::size_t>(i)];
        if (scale >= 1.0) {
            // Shrinking: the share of each source pixel in [i, i + 1) × scale.
            const double begin = i * scale;
            // Capped because rounding in the product could pass sourceSize and add a tap beyond
            // the row's end.
            const double end = std::min<double>((i + 1) * scale, sourceSize);
            t.first = static_cast<int>(begin);
            for (int s = t.first; s < end; ++s)
                t.weights.push_back(static_cast<float>((std::min<double>(s + 1, end) - std::max<double>(s, begin)) / scale));
        } else {
            // Enlarging: between the two source pixels whose centres enclose
            // this pixel's centre; the edges repeat the outermost pixels.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, sourceSize - 1.0);
            // Enlarging 2 to 4, target 1 has centre 0.25: weights 0.75 and 0.25 on pixels 0 and 1.
            t.first = std::min(static_cast<int>(centre), sourceSize - 1);
            const float right = static_cast<float>(centre - t.first);
            t.weights.push_back(1.0f - right);
            // On the last source pixel the clamp has made right 0, so leaving out its neighbour
            // loses no weight.
            if (t.first + 1 < sourceSize)
                t.weights.push_back(right);
        }
    }
    return taps;
}

using Pixel = std::array<float, 4>;  // a, r, g, b

Pixel unpack(std::uint32_t p)
{
    return {static_cast<float>(p >> 24), static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF),
            static_cast<float>(p & 0xFF)};
}

std::uint32_t pack(const Pixel &p)
{
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    const std::uint32_t a = channel(p[0]);
    // A colour of a premultiplied pixel never exceeds its alpha.
    return a << 24 | std::min(channel(p[1]), a) << 16 | std::min(channel(p[2]), a) << 8 | std::min(channel(p[3]), a);
}

}  // namespace

std::vector<std::uint32_t> scalePremultiplied(const std::uint32_t *source, int sourceWidth, int sourceHeight,
                                              int width, int height)
{
    if (!source || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return {};
    if (width == sourceWidth && height == sourceHeight)
        return std::vector<std::uint32_t>(source, source + static_cast<std::size_t>(width) * height);

    // Along the rows first, into floats, then down the columns.
    const std::vector<Taps> across = tapsFor(sourceWidth, width);
    const std::vector<Taps> down = tapsFor(sourceHeight, height);
    // Target width but still source height. Keeping floats here means each channel is rounded
    // once, in pack. Alpha is weighted like the colours, which premultiplied pixels allow without
    // transparent ones tinting their neighbours.
    std::vector<Pixel> rows(static_cast<std::size_t>(width) * sourceHeight);
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint32_t *line = source + static_cast<std::size_t>(y) * sourceWidth;
        for (int x = 0; x < width; ++x) {
            const Taps &t = across[static_cast<std::size_t>(x)];
            Pixel sum{};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const Pixel p = unpack(line[t.first + static_cast<int>(k)]);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * t.weights[k];
            }
            rows[static_cast<std::size_t>(y) * width + x] = sum;
        }
    }
    std::vector<std::uint32_t> result(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const Taps &t = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            Pixel sum{};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const Pixel &p = rows[static_cast<std::size_t>(t.first + static_cast<int>(k)) * width + x];
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * t.weights[k];
            }
            result[static_cast<std::size_t>(y) * width + x] = pack(sum);
        }
    }
    return result;
}

}  // namespace voltrane::win32
