#pragma once

#include "form/ringcurve.h"

#include <windows.h>

// The picker's curve (PbPickerCurve): a child window that paints the form
// layer's layout of a ring's L against the current with GDI, in the system's
// colours (the window's colour, its text, the highlight for the curve, the
// grey text for the wanted L's line), so that it reads in any scheme, high
// contrast too. Each paint goes through a bitmap of its own: nothing flickers
// while the window is resized. It never takes the keyboard focus; what it
// shows is told to screen readers by its owner (the text alternative).
namespace voltrane::win32 {

// Its window class, for the tools that look for it.
constexpr wchar_t kCurveViewClass[] = L"VoltraneCurveView";

class CurveView {
public:
    // Creates the child window, hidden sizes aside (the owner places it).
    CurveView(HWND parent, int id, HINSTANCE instance, const wchar_t *name);
    CurveView(const CurveView &) = delete;
    CurveView &operator=(const CurveView &) = delete;
    // The window goes with its parent; it lets go of this object first.
    ~CurveView();

    HWND window() const { return window_; }
    // The font every text of the curve is drawn in, and the density it is at.
    void setFont(HFONT font, UINT dpi);
    // What it draws from now on.
    void show(form::RingCurve curve);
    const form::RingCurve &curve() const { return curve_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC dc, const RECT &client) const;

    HWND window_ = nullptr;
    HFONT font_ = nullptr;  // the owner's
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    form::RingCurve curve_ = form::noCurve();
};

}  // namespace voltrane::win32
