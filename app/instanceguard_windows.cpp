// The single-copy guard on Windows: the named file mapping in the session's
// local namespace is the marker, and a second copy brings the first copy's
// window to the front itself, which Windows allows the process the user just
// started. (The running copy ignores the message it is sent.)
#include "instanceguard.h"

#include <chrono>
#include <string>
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace voltrane {

namespace {

constexpr UINT kInstanceMessage = WM_USER + 500;
constexpr auto kHandOverBound = std::chrono::milliseconds(1000);
constexpr auto kRetryPause = std::chrono::milliseconds(20);

std::wstring widen(const char *utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    return out;
}

// The system's text for an error code, at most 256 characters, without the
// trailing blanks, line breaks and periods the message table ends it with.
std::string systemMessage(DWORD code)
{
    wchar_t buf[256];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             buf, 256, nullptr);
    while (n > 0 && (buf[n - 1] < 33 || buf[n - 1] == L'.'))
        --n;
    const int size = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

InstanceProbe FindRunningInstance(const char *title, const char *markerName)
{
    InstanceProbe probe;
    // The handle stays open for the life of the process; the system closes it.
    HANDLE marker = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32,
                                       widen(markerName).c_str());
    const DWORD error = GetLastError();
    if (!marker) {
        probe.errorText = systemMessage(error);
        return probe;
    }
    if (error != ERROR_ALREADY_EXISTS) {
        probe.state = InstanceProbe::State::First;
        return probe;
    }
    // The first copy may still be creating its window: look for it a little while.
    const std::wstring wideTitle = widen(title);
    const auto deadline = std::chrono::steady_clock::now() + kHandOverBound;
    for (;;) {
        if (HWND window = FindWindowW(nullptr, wideTitle.c_str())) {
            PostMessageW(window, kInstanceMessage, 0, 0);
            if (IsIconic(window))
                ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            probe.state = InstanceProbe::State::HandedOver;
            return probe;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            probe.state = InstanceProbe::State::Unanswered;
            return probe;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace voltrane
