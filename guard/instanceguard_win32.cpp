#include "guard/instanceguard.h"

#include "guard/instanceguard_win32.h"
#include "identity/identity.h"

#include <memory>

#include <windows.h>

namespace voltrane::guard {

namespace {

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

// How long a start waits for the running copy's window to appear: the first
// copy's own start takes 0,2-1,2 s under Wine, more on a loaded machine.
constexpr ULONGLONG kWindowWaitMs = 5000;
// How long a start waits for the window to answer the instance message: a
// hung first copy must not hang this start.
constexpr UINT kAnswerWaitMs = 2000;
// How often a waiting start looks for the window again.
constexpr DWORD kLookAgainMs = 20;
// How long a close request waits before it looks again at a marker that
// no one holds (see CloseRunningCopy).
constexpr DWORD kSettleMs = 200;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The marker's owner as this start last saw it: its id and, while we look,
// a handle on its process, which also keeps the id from being given to
// another process meanwhile.
struct Owner {
    LONG id = 0;
    Handle process;
    bool ended = true;  // no owner, or its process is gone

    void follow(LONG newId)
    {
        if (newId == id && (process || ended))
            return;
        id = newId;
        process.reset();
        ended = newId == 0;
        if (ended)
            return;
        process.reset(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(newId)));
        // No such process: it ended. Refused: it runs as someone we may not
        // watch, and is taken for alive.
        if (!process)
            ended = GetLastError() == ERROR_INVALID_PARAMETER;
    }
    bool hasEnded()
    {
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0)
            ended = true;
        return ended;
    }
    // Until the owner ends, or a while: its end is seen the moment it comes.
    void wait() const
    {
        if (process)
            WaitForSingleObject(process.get(), kLookAgainMs);
        else
            Sleep(kLookAgainMs);
    }
};

// Gives the running copy's window the hand-over: the copy may take the
// foreground (Windows lets only the process the user has just started do
// that, and this one hands its right on), and brings itself forward from
// its own thread, which a window system honours where it would not honour
// another process pushing the window about. Sent rather than posted: an
// answer means the window lives and took it; a window that is being
// destroyed fails the call, and the start goes on waiting for its process to
// end. A copy that does not answer within the bound (hung) gets the message
// posted, for when it comes back, and this start ends all the same.
bool handOver(HWND window)
{
    DWORD windowProcess = 0;
    GetWindowThreadProcessId(window, &windowProcess);
    AllowSetForegroundWindow(windowProcess);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, identity::kInstanceMessage, 0, 0, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                            kAnswerWaitMs, &answer))
        return true;
    if (!IsWindow(window))
        return false;
    PostMessageW(window, identity::kInstanceMessage, 0, 0);
    return true;
}

// Our running copy's main window: its class and the title together (see
// FindRunningInstance); none while it has none.
HWND findMainWindow()
{
    static const std::wstring title = toWide(identity::kAppTitle);
    return FindWindowW(identity::kMainWindowClass, title.c_str());
}

}  // namespace

// Why the marker holds an owner and a start waits:
//
// The marker alone cannot tell which copy runs. A second start that finds it
// may be early: the first copy's window appears 0,2-1,2 s after its start
// under Wine, and two quick clicks on an icon land well within that. So a
// start that finds the marker but no window waits for the window (bounded),
// and hands over once it is there. While it waits it holds the mapping open
// itself, so the mapping outlives a first copy that ends before its window
// exists (killed, or failed): the mapping then stays, and only the owner's
// process id inside it says that nobody runs. Every start therefore watches
// the owner's process, and when it has ended (or there never was one) takes
// the marker over by compare-and-swap on the id: exactly one of any number
// of waiting starts wins and is the running copy; the others see the new id
// and wait for that copy's window. No start gives up while an owner is
// starting, and none is locked out by one that has gone.
//
// A process id may be given to a new process once the old one has ended and
// every handle on it is closed; if the marker's owner's id names an unrelated
// process by then, a start waits out its bound and opens its own window, as
// it does for an owner alive with no window (hung while starting).
InstanceProbe FindRunningInstance(const char *markerName)
{
    InstanceProbe probe;
    // No namespace prefix: the session's local namespace, as every copy of
    // the program uses. The handle is never closed: the marker lives as long
    // as this process or any start waiting on it, and the system releases it
    // when the last of them ends.
    HANDLE marker = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMarkerSize,
                                       toWide(markerName).c_str());
    const DWORD error = GetLastError();
    if (!marker) {
        // Another kind of object holding the name, say.
        probe.errorText = toUtf8(systemMessage(error));
        return probe;
    }
    // An older build's marker is read-only and holds no owner: this start
    // can only look for that copy's window.
    auto *contents = static_cast<MarkerContents *>(
        MapViewOfFile(marker, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(MarkerContents)));
    if (!contents && error != ERROR_ALREADY_EXISTS) {
        probe.errorText = toUtf8(systemMessage(GetLastError()));
        return probe;
    }
    const LONG self = static_cast<LONG>(GetCurrentProcessId());
    // Our main window's class and the title together: a folder window open
    // on the install folder, say, carries the same title, and handing over
    // to it would leave the user looking at nothing of ours. Only a foreign
    // window with the title is as good as none.
    const ULONGLONG deadline = GetTickCount64() + kWindowWaitMs;
    Owner owner;
    for (;;) {
        if (contents) {
            const LONG id = contents->ownerProcessId;
            owner.follow(id);
            if (owner.hasEnded()) {
                if (InterlockedCompareExchange(&contents->ownerProcessId, self, id) == id) {
                    probe.state = InstanceProbe::State::First;
                    return probe;
                }
                continue;  // another start took it over: wait for its window
            }
        }
        if (HWND window = findMainWindow(); window && handOver(window)) {
            probe.state = InstanceProbe::State::HandedOver;
            return probe;
        }
        if (GetTickCount64() >= deadline) {
            probe.state = InstanceProbe::State::Unanswered;
            probe.errorText = "the running copy showed no window within 5 s";
            return probe;
        }
        owner.wait();
    }
}

// The close request of an installer, which is to leave no copy running from
// the files it removes: not only the copy whose window is up, but one that
// is starting too. The marker is opened, never created (a close request is
// no copy, and must not keep a marker alive for later starts); its owner,
// while alive, is a copy that runs or is on its way to its window, which
// this request waits for as a second start does (5 s at most) and closes.
// Every main window found is asked to close as the close button would, and
// each process is waited for at most kCloseWaitMs. Where nothing holds the
// marker, it is looked at once more a moment later: a copy started just
// before this request may not have reached it yet, and a start that waited
// on an owner that has ended takes it over at once.
bool CloseRunningCopy(const char *markerName)
{
    const std::wstring name = toWide(markerName);
    Handle marker;
    const MarkerContents *contents = nullptr;
    const auto openMarker = [&] {
        if (contents)
            return;
        marker.reset(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
        // An older build's marker holds no owner: only its window tells.
        if (marker)
            contents = static_cast<const MarkerContents *>(
                MapViewOfFile(marker.get(), FILE_MAP_READ, 0, 0, sizeof(MarkerContents)));
    };
    Owner owner;
    ULONGLONG windowDeadline = 0;  // for the window of an owner that has none yet
    bool lookedAgain = false;
    for (;;) {
        openMarker();
        if (HWND window = findMainWindow()) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
            PostMessageW(window, WM_CLOSE, 0, 0);
            if (process) {
                if (WaitForSingleObject(process.get(), kCloseWaitMs) != WAIT_OBJECT_0)
                    return false;  // it would not close
            } else {
                // A process this one may not watch: the window's end tells.
                const ULONGLONG until = GetTickCount64() + kCloseWaitMs;
                while (IsWindow(window)) {
                    if (GetTickCount64() >= until)
                        return false;
                    Sleep(kLookAgainMs);
                }
            }
            windowDeadline = 0;
            lookedAgain = false;
            continue;
        }
        if (contents) {
            owner.follow(contents->ownerProcessId);
            if (!owner.hasEnded()) {
                // A copy on its way to its window.
                const ULONGLONG now = GetTickCount64();
                if (windowDeadline == 0)
                    windowDeadline = now + kWindowWaitMs;
                if (now >= windowDeadline)
                    return false;  // a copy holds the marker and shows nothing to close
                owner.wait();
                continue;
            }
        }
        if (lookedAgain)
            return true;
        lookedAgain = true;
        Sleep(kSettleMs);
    }
}

}  // namespace voltrane::guard
