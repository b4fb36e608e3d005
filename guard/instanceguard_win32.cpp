#include "guard/instanceguard.h"

#include "identity/identity.h"

#include <windows.h>

namespace voltrane::guard {

namespace {

constexpr DWORD kMarkerSize = 32;

std::wstring toWide(const char *utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    text.resize(text.size() - 1);
    return text;
}

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(length > 0 ? length : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// The system's message text for an error code: at most 256 characters,
// without the line breaks, blanks and periods the message table ends it with.
std::wstring systemMessage(DWORD code)
{
    wchar_t buffer[256];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  buffer, 256, nullptr);
    while (length > 0 && (buffer[length - 1] < 33 || buffer[length - 1] == L'.'))
        --length;
    return std::wstring(buffer, length);
}

}  // namespace

InstanceProbe FindRunningInstance(const char *markerName)
{
    InstanceProbe probe;
    // No namespace prefix: the session's local namespace, as every copy of
    // the program uses. The handle is never closed: the marker lives as long
    // as this process, and the system releases it when the process ends.
    HANDLE marker = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, kMarkerSize,
                                       toWide(markerName).c_str());
    const DWORD error = GetLastError();
    if (!marker) {
        // Another kind of object holding the name, say.
        probe.errorText = toUtf8(systemMessage(error));
        return probe;
    }
    probe.state = InstanceProbe::State::First;
    if (error != ERROR_ALREADY_EXISTS)
        return probe;
    // Our main window's class and the title together: a folder window open
    // on the install folder, say, carries the same title, and handing over
    // to it would leave the user looking at nothing of ours. Only a foreign
    // window with the title is as good as none: start on our own.
    HWND window = FindWindowW(identity::kMainWindowClass, toWide(identity::kAppTitle).c_str());
    if (!window)
        return probe;
    PostMessageW(window, identity::kInstanceMessage, 0, 0);
    // Everything asynchronously: a hung first copy must not hang this start
    // too.
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
    // The window the user last worked in: an open About window or error box
    // rather than the main window it disables, which comes up under it.
    HWND front = GetLastActivePopup(window);
    // SetForegroundWindow activates, but a window system may leave the
    // window under the one that covered it: it is raised to the top of the
    // ordinary windows as well (never above them, as a topmost window
    // would stay).
    constexpr UINT kRaise = SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kRaise | SWP_NOACTIVATE);
    if (front != window)
        SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, kRaise | SWP_NOACTIVATE);
    SetForegroundWindow(front);
    probe.state = InstanceProbe::State::HandedOver;
    return probe;
}

}  // namespace voltrane::guard
