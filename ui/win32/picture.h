#pragma once

#include "ui/win32/handles.h"

#include <windows.h>

// The core picture: a PNG with alpha stored in the executable, decoded by
// the Windows Imaging Component (one path for every size) into a 32-bit
// premultiplied DIB section and drawn with AlphaBlend, so that the background
// shows through its transparent parts.
namespace voltrane::win32 {

// Decodes the rendering that suits the size and scales it to exactly
// width × height. Empty if anything fails (the window then shows no picture).
BitmapHandle loadPicture(HINSTANCE instance, int width, int height);

// Draws a bitmap from loadPicture at its own size with its top left at (x, y).
void drawPicture(HDC dc, HBITMAP picture, int x, int y);

}  // namespace voltrane::win32
