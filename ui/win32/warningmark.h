#pragma once

#include "form/resultview.h"

#include <windows.h>

// The design checks' warning mark as GDI draws it (form/resultview.h gives
// its shape). GDI's own polygons have no anti-aliasing: the sign's slanted
// edges would step where the Qt window's are smooth, so its pixels are
// computed here, each in the share of the text colour the triangle covers.
namespace voltrane::win32 {

// Draws the mark with the origin of its coordinates at `origin` in the
// device context's: the triangle in `text`, the exclamation in `base`, over
// a background of `base`.
void drawWarningMark(HDC dc, const form::WarningMark &mark, POINT origin, COLORREF text, COLORREF base);

}  // namespace voltrane::win32
