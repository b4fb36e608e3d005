#pragma once

#include <windows.h>

namespace voltrane::win32 {

// BtnAboutClick: creates the About window (TAboutForm), runs it modally,
// centred over its owner, and destroys it when it closes. Escape closes it;
// Enter does nothing; its link opens the developer site in the browser.
void showAboutForm(HWND owner, HINSTANCE instance);

}  // namespace voltrane::win32
