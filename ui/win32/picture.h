#pragma once

#include "ui/win32/handles.h"

#include <windows.h>

// The core picture: stored in the executable already decoded (premultiplied
// 32-bit pixels, ui/win32/picturedata.h) in two renderings, copied into a
// DIB section at the size the density asks for and drawn with GdiAlphaBlend,
// so that the background shows through its transparent parts. No image codec
// and no COM: the first paint needs nothing but GDI.
namespace voltrane::win32 {

// The rendering that suits the size, resampled to exactly width × height
// when the size is neither rendering's. Empty if the bitmap cannot be made
// (the window then shows no picture).
BitmapHandle loadPicture(int width, int height);

// Draws a bitmap from loadPicture at its own size with its top left at (x, y).
void drawPicture(HDC dc, HBITMAP picture, int x, int y);

// Fills area with the picture's paper and draws the picture on it, its top
// left at the area's. The paper is the window's colour (COLOR_WINDOW) where
// that is light, so the picture looks as designed; white, the paper it was
// drawn for, where the window's colour is dark (a high-contrast scheme), on
// which its black dimension marks would vanish.
void drawPictureOnPaper(HDC dc, HBITMAP picture, const RECT &area);

}  // namespace voltrane::win32
