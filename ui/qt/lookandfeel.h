#pragma once

#include <QFont>
#include <QPalette>

namespace voltrane {

// The windows are white with black text whatever the desktop theme: a dark
// theme's light text on our white background would be unreadable, so the
// windows carry a complete light palette of their own.
QPalette lightPalette();

// Verdana where the system has it, else the closest sans-serif we know to be
// metric-compatible enough for the fixed layout, at a pixel size so that
// text and the pixel-placed controls scale together.
QFont verdana(int pixelSize, bool bold = false);

// The window font both windows declare (no control uses it for text).
QFont tahoma(int pixelSize);

}  // namespace voltrane
