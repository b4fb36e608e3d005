#pragma once

#include <cstdint>

// The core picture, decoded when the program is built (predecode_picture.py):
// premultiplied 32-bit pixels, 0xAARRGGBB, rows from the top — a top-down
// 32-bit DIB's layout on the little-endian Windows targets.
namespace voltrane::win32 {

struct PicturePixels {
    int width;
    int height;
    const std::uint32_t *pixels;  // width × height
};

extern const PicturePixels kInductorPicture;    // natural size (96 dpi)
extern const PicturePixels kInductorPicture2x;  // double (192 dpi)

}  // namespace voltrane::win32
