#pragma once

#include "form/resultfit.h"
#include "ui/win32/handles.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// What the main window's fields share when the program draws their fitted
// texts (form/resultfit.h), a result's (resultfield.h) or an input's while
// it does not have the focus (inputfield.h): the fonts at every size and
// where a fitted text lies in a field.
namespace voltrane::win32 {

// The fonts the fields of one window draw at, one per pixel size at the
// window's density, made when first asked for and shared by all of them:
// most texts fit at the same sizes, so a size is made (and realized by its
// first measurement) once for the window, not once per field.
class FieldFonts {
public:
    explicit FieldFonts(UINT dpi) : dpi_(dpi) {}
    HFONT at(int pixelSizeAt96);
    UINT dpi() const { return dpi_; }
    // A new density: the fonts made from now on are at it. The old ones are
    // handed back, for the caller to keep until no field draws at them.
    std::map<int, FontHandle> setDpi(UINT dpi);

private:
    UINT dpi_;
    std::map<int, FontHandle> fonts_;  // by pixel size at 96 dpi
};

// How a field measures a text for the flow's fitting: its client area less
// the ink's margin on both sides, the design size, a text's ink at a size.
form::FieldMetrics fieldMetrics(HWND edit, FieldFonts &fonts);

// Where a fitted text lies in a field's client area: its font, the origin
// TextOut draws from, and the x of every boundary between its characters
// (boundaries[i] before character i; the last at its end).
struct FittedLayout {
    HFONT font = nullptr;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    std::wstring shown;
    bool whole = true;
    std::vector<int> boundaries;

    // The x in the drawing where a character index of the whole text lies:
    // past the cut, at the end of the cut mark.
    int drawnX(int index) const;
    // The character index of a text of `length` characters nearest a drawn x.
    int indexAt(int x, int length) const;
};

// The fit placed as the view says, its ink from `inkLeft` in the ink area
// (which starts the ink's margin off the frame), the line centred in a
// client area `clientHeight` high.
FittedLayout layOutFitted(const form::ResultFit &fit, int inkLeft, int clientHeight, FieldFonts &fonts);

// Draws the layout's text in the device context's text colour, over nothing.
void drawFitted(HDC dc, const FittedLayout &layout);

}  // namespace voltrane::win32
