#include "instanceguard.h"

namespace voltrane::win32 {

namespace {

constexpr UINT kInstanceMessage = WM_USER + 500;
constexpr DWORD kMarkerSize = 32;

}  // namespace

std::wstring systemMessage(DWORD code)
{
    wchar_t buffer[256];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  buffer, 256, nullptr);
    while (length > 0 && (buffer[length - 1] < 33 || buffer[length - 1] == L'.'))
        --length;
    return std::wstring(buffer, length);
}

InstanceCheck FindRunningInstance(const wchar_t *title, const wchar_t *markerName)
{
    InstanceCheck check;
    // No namespace prefix: the session's local namespace, as every copy of
    // the program uses.
    check.marker.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, kMarkerSize, markerName));
    const DWORD error = GetLastError();
    if (!check.marker) {
        // Another kind of object holding the name, say.
        check.errorText = systemMessage(error);
        return check;
    }
    check.state = InstanceCheck::State::First;
    if (error != ERROR_ALREADY_EXISTS)
        return check;
    HWND window = FindWindowW(nullptr, title);
    if (!window)
        return check;
    PostMessageW(window, kInstanceMessage, 0, 0);
    // Asynchronously: a hung first copy must not hang this start too.
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
    SetForegroundWindow(window);
    check.state = InstanceCheck::State::HandedOver;
    return check;
}

}  // namespace voltrane::win32
