#include "ui/win32/picture.h"

#include "ui/win32/picturedata.h"
#include "ui/win32/picturescale.h"

#include <cmath>
#include <cstring>

namespace voltrane::win32 {

BitmapHandle loadPicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // The double rendering is sharper once the picture is drawn larger than
    // its natural size; shrinking it does no harm either.
    const PicturePixels &source = width > kInductorPicture.width ? kInductorPicture2x : kInductorPicture;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the pixels are stored
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (width == source.width && height == source.height) {
        std::memcpy(bits, source.pixels, bytes);
    } else {
        const std::vector<std::uint32_t> scaled =
            scalePremultiplied(source.pixels, source.width, source.height, width, height);
        std::memcpy(bits, scaled.data(), bytes);
    }
    return bitmap;
}

void drawPicture(HDC dc, HBITMAP picture, int x, int y)
{
    BITMAP bitmap{};
    if (!picture || !GetObjectW(picture, sizeof(bitmap), &bitmap))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, picture);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // gdi32's own name for AlphaBlend: msimg32 only forwards to it.
    GdiAlphaBlend(dc, x, y, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0, bitmap.bmWidth, bitmap.bmHeight, blend);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

namespace {

// sRGB's relative luminance of a colour, 0 to 1.
double luminance(COLORREF colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour))
           + 0.0722 * linear(GetBValue(colour));
}

// Dark below half the luminance of white.
COLORREF picturePaper(COLORREF window)
{
    return luminance(window) < 0.5 ? RGB(255, 255, 255) : window;
}

}  // namespace

void drawPictureOnPaper(HDC dc, HBITMAP picture, const RECT &area)
{
    // An opaque ExtTextOut fills with a colour without making a brush.
    const COLORREF previous = SetBkColor(dc, picturePaper(GetSysColor(COLOR_WINDOW)));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
    drawPicture(dc, picture, area.left, area.top);
}

}  // namespace voltrane::win32
