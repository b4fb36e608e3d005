#include "ui/win32/fieldmarks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace voltrane::win32 {

namespace {

// Samples per pixel along each axis: 8 × 8 shares are finer than the eye
// tells apart at the sign's size.
constexpr int kSamples = 8;

// Which side of the edge from a to b a point lies on (positive: left of it
// in screen coordinates, where y grows downwards).
double side(const form::Point &a, const form::Point &b, double x, double y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

bool inside(const std::array<form::Point, 3> &t, double x, double y)
{
    const double d1 = side(t[0], t[1], x, y);
    const double d2 = side(t[1], t[2], x, y);
    const double d3 = side(t[2], t[0], x, y);
    const bool anyNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool anyPositive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(anyNegative && anyPositive);
}

std::uint8_t mix(int base, int text, int covered)
{
    constexpr int all = kSamples * kSamples;
    return static_cast<std::uint8_t>((base * (all - covered) + text * covered + all / 2) / all);
}

bool isIn(const form::Rect &r, int x, int y)
{
    return x >= r.left && x < r.right() && y >= r.top && y < r.bottom();
}

// Draws a sign's box, each pixel in the share of `text` that `covered`
// gives it (out of kSamples²) over `base`.
template <typename Covered>
void drawCovered(HDC dc, const form::Rect &box, POINT origin, COLORREF text, COLORREF base, Covered covered)
{
    if (box.width <= 0 || box.height <= 0)
        return;
    // The sign's box, top-down, 32 bits a pixel (blue, green, red, unused).
    std::vector<RGBQUAD> pixels(static_cast<std::size_t>(box.width) * box.height);
    for (int row = 0; row < box.height; ++row) {
        for (int column = 0; column < box.width; ++column) {
            const int share = covered(box.left + column, box.top + row);
            RGBQUAD &p = pixels[static_cast<std::size_t>(row) * box.width + column];
            p.rgbRed = mix(GetRValue(base), GetRValue(text), share);
            p.rgbGreen = mix(GetGValue(base), GetGValue(text), share);
            p.rgbBlue = mix(GetBValue(base), GetBValue(text), share);
            p.rgbReserved = 0;
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = box.width;
    info.bmiHeader.biHeight = -box.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, origin.x + box.left, origin.y + box.top, static_cast<DWORD>(box.width),
                      static_cast<DWORD>(box.height), 0, 0, 0, static_cast<UINT>(box.height), pixels.data(), &info,
                      DIB_RGB_COLORS);
}

}  // namespace

void drawWarningMark(HDC dc, const form::WarningMark &mark, POINT origin, COLORREF text, COLORREF base)
{
    drawCovered(dc, mark.bounds, origin, text, base, [&](int x, int y) {
        if (isIn(mark.bar, x, y) || isIn(mark.dot, x, y))
            return 0;  // the exclamation, cut out
        int covered = 0;
        for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx)
                covered += inside(mark.triangle, x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
        return covered;
    });
}

void drawNotesMark(HDC dc, const form::NotesMark &mark, POINT origin, COLORREF text, COLORREF base)
{
    const form::Rect &box = mark.bounds;
    const double centreX = box.left + box.width / 2.0;
    const double centreY = box.top + box.height / 2.0;
    const double outer = std::min(box.width, box.height) / 2.0;
    const double inner = outer - mark.stroke;
    drawCovered(dc, box, origin, text, base, [&](int x, int y) {
        if (isIn(mark.stem, x, y) || isIn(mark.dot, x, y))
            return kSamples * kSamples;
        int covered = 0;
        for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx) {
                const double dx = x + (sx + 0.5) / kSamples - centreX;
                const double dy = y + (sy + 0.5) / kSamples - centreY;
                const double distance = std::sqrt(dx * dx + dy * dy);
                covered += distance <= outer && distance >= inner;
            }
        return covered;
    });
}

}  // namespace voltrane::win32
