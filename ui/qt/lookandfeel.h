#pragma once

#include "form/geometry.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>

class QApplication;

namespace voltrane::qt {

// The density the form layer designs at: Qt's device-independent pixels are
// its pixels, whatever the screen's scale.
constexpr int kDesignDpi = 96;

// The windows are white with black text whatever the desktop theme: a dark
// theme's light text on our white background would be unreadable, so the
// windows carry a complete light palette of their own.
QPalette lightPalette();

// The font the form layer designs: the family where the system has it,
// else the closest sans-serif we know to be metric-compatible enough for the
// fixed layout, at a pixel size so that text and the pixel-placed controls
// scale together.
QFont fontFor(const form::FontDesign &design);

// What the whole application looks like, set once at start: the light
// palette for every window, box and menu, and Qt's own texts (context menus,
// standard buttons) in Russian like the rest of the interface, whatever the
// locale. Returns false when Qt's Russian translations are not installed.
bool applyApplicationLook(QApplication &app);

// The form layer's geometry and colours as Qt's.
inline QRect qtRect(const form::Rect &r) { return QRect(r.left, r.top, r.width, r.height); }
inline QColor qtColor(const form::Rgb &c) { return QColor(c.red, c.green, c.blue); }

}  // namespace voltrane::qt
