#include "ui/win32/comeforward.h"

namespace voltrane::win32 {

void comeForward(HWND window)
{
    // From this copy's own thread, which a window system lets activate its
    // window where it would not let another process push it about: out of
    // the taskbar, then the main window raised and the window the user last
    // worked in (an open About window or error box, which disables the main
    // window) raised above it and made the foreground window. On top of the
    // ordinary windows only, never topmost.
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    HWND front = GetLastActivePopup(window);
    constexpr UINT kRaise = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kRaise);
    if (front != window)
        SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, kRaise);
    SetForegroundWindow(front);
}

}  // namespace voltrane::win32
