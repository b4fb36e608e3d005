#pragma once

#include "form/resultview.h"

#include <windows.h>

// The marks beside a result field as GDI draws them (form/resultview.h
// gives their shapes): the design checks' warning sign and the notes sign.
// GDI's own polygons and ellipses have no anti-aliasing: the warning's
// slanted edges and the notes' circle would step where the Qt window's are
// smooth, so their pixels are computed here, each in the share of the text
// colour the shape covers.
namespace voltrane::win32 {

// Draws the mark with the origin of its coordinates at `origin` in the
// device context's: the triangle in `text`, the exclamation in `base`, over
// a background of `base`.
void drawWarningMark(HDC dc, const form::WarningMark &mark, POINT origin, COLORREF text, COLORREF base);
// The same for the notes sign: the circle's outline, the «i»'s dot and
// stem in `text`, over a background of `base`.
void drawNotesMark(HDC dc, const form::NotesMark &mark, POINT origin, COLORREF text, COLORREF base);

}  // namespace voltrane::win32
