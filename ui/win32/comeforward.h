#pragma once

#include <windows.h>

// A second start hands over to the running copy (guard/instanceguard.h):
// its window comes forward, from this copy's own thread.
namespace voltrane::win32 {

// Restores `window` from the taskbar, raises it and the window the user
// last worked in over it (an open About window or error box) and makes
// that one the foreground window.
void comeForward(HWND window);

}  // namespace voltrane::win32
