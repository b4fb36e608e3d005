#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The main window's edit fields' context menu and the design's copy to the
// clipboard («Копировать расчёт», form::kCopyDesign: an item of that menu
// and a key of the whole window).
namespace voltrane::win32 {

// An edit field's context menu (the edit control's own cannot take an item
// more): its editing items, enabled as the control's own would be, then
// «Копировать расчёт», which runs `copyDesign`. `at` is WM_CONTEXTMENU's
// point: the pointer's, or -1 from the keyboard (Shift+F10, the menu key),
// which opens the menu at the caret; the menu belongs to the field's
// parent, the main window.
void showFieldMenu(HWND field, LPARAM at, const std::function<void()> &copyDesign);

// Whether a message is the design copy's key pressed in `window` or a child of it.
bool isCopyDesignKey(const MSG &message, HWND window);

// A text on the clipboard as plain text (its lines ended with CR LF), the
// clipboard opened for `owner`. Nothing happens if it cannot be opened.
void copyToClipboard(HWND owner, const std::wstring &text);

}  // namespace voltrane::win32
