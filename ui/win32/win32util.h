#pragma once

#include "form/geometry.h"
#include "ui/win32/handles.h"

#include <windows.h>

#include <string>
#include <string_view>

// Sent by Windows 8.1 and later when a window moves to a monitor of another
// density; the headers name it only for programs that require Windows 7.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// What both windows need from the system: texts in UTF-16, the screen
// density of a window, fonts at that density.
namespace voltrane::win32 {

// UTF-16 for the W functions (wchar_t is 16 bits on Windows), from the form
// layer's UTF-32 and UTF-8 texts, and back.
std::wstring utf16(std::u32string_view text);
std::wstring utf16FromUtf8(std::string_view utf8);
std::u32string utf32(std::wstring_view text);

// A window's text, whole.
std::wstring windowText(HWND window);

// Where a window's client area starts within its outer rectangle: a field's
// frame, which the form layer's measures include.
POINT clientOrigin(HWND window);

// The density the window is shown at (96 = 100 %). Uses the per-monitor value
// where the system has one (Windows 10 1607 and later), else the system's.
UINT windowDpi(HWND window);
int scaled(int pixelsAt96, UINT dpi);
inline COLORREF colorRef(const form::Rgb &colour) { return RGB(colour.red, colour.green, colour.blue); }
// The window rectangle whose client area is `client`, for the given density.
RECT windowRectForClient(RECT client, DWORD style, DWORD exStyle, UINT dpi);

// A font of the family, with its em height `pixelSizeAt96` scaled to `dpi`.
FontHandle createFont(const char *family, int pixelSizeAt96, bool bold, UINT dpi);
FontHandle createFont(const form::FontDesign &font, UINT dpi);

// Text is measured in a memory device context of the thread's own, made at
// the first measurement and kept: a window's context would cost a trip to
// the window system for every measurement.

// That context, for a measurement the helpers below do not make.
HDC measuringDc();

// The drawn size of a text in a font.
SIZE textExtent(HFONT font, std::wstring_view text);
// Where a text's ink lies when drawn from x = 0 in a font: from `left` (the
// first glyph's left bearing, negative when it reaches left of the origin)
// for `width` pixels, the last glyph's right bearing taken off too.
struct Ink {
    int left = 0;
    int width = 0;
};
Ink inkExtent(HDC dc, std::wstring_view text);
Ink inkExtent(HFONT font, std::wstring_view text);

// The height of a line of the font: ascent, descent and internal leading,
// so that nothing of a glyph below the baseline is cut.
int lineHeight(HFONT font);

// Places a dialog centred over the window that owns it, kept within the
// work area of the owner's monitor.
void centreOverOwner(HWND dialog, HWND owner);

// The user's decimal separator from the regional settings ("." if unset).
char32_t userDecimalSeparator();

// The procedure of a modal dialog made over a state of its own (the lParam
// of its creation): WM_INITDIALOG goes to `init`, which keeps the state in
// DWLP_USER; every later message with that state to `handle`; nothing
// thrown leaves it (a message that throws is left to the dialog manager).
template <typename State, INT_PTR (*init)(HWND, State &),
          INT_PTR (*handle)(HWND, State &, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK stateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_INITDIALOG)
            return init(dialog, *reinterpret_cast<State *>(lParam));
        auto *state = reinterpret_cast<State *>(GetWindowLongPtrW(dialog, DWLP_USER));
        return state ? handle(dialog, *state, message, wParam, lParam) : FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace voltrane::win32
