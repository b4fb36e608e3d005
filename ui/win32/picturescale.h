#pragma once

#include <cstdint>
#include <vector>

// Resampling of premultiplied 32-bit pixels (0xAARRGGBB, rows from the top)
// for the densities between the picture's stored renderings. Plain C++: no
// Windows call, so it is tested on every platform.
namespace voltrane::win32 {

// The picture at width × height: each channel averaged over the area a
// target pixel covers when shrinking, interpolated linearly between the
// nearest pixels when enlarging, separately along each axis. Premultiplied
// pixels average without colour bleeding in from transparent ones. Empty
// when a size is not positive.
std::vector<std::uint32_t> scalePremultiplied(const std::uint32_t *source, int sourceWidth, int sourceHeight,
                                              int width, int height);

}  // namespace voltrane::win32
