#pragma once

#include <string>

#if !defined(_WIN32)
#include <memory>
#endif

// One running copy of the program: the single-copy guard's interface, the
// same on every platform (instanceguard_posix.cpp, instanceguard_win32.cpp).
//
// Windows: the marker is a named, pagefile-backed file mapping (32 bytes) in
// the session's local namespace, holding the running copy's process id
// (instanceguard_win32.h); the system drops it with the last process that holds it.
// A copy that finds it there looks for the first copy's main window by its
// class and title (another program's window may carry the same title), lets
// that copy take the foreground and sends its window the instance message,
// on which the first copy brings itself forward. A first copy still starting
// has no window yet: a start waits for it, a few seconds at most, and takes
// the marker over if the first copy ends before its window exists. Only if
// a live first copy shows no window within that time does this copy start
// on its own.
//
// POSIX: the marker is the program's well-known name on the session bus,
// asked for with queueing allowed. The bus gives it to exactly one of any
// number of simultaneous starts and takes it back the moment its owner's
// process ends, however it ends. A start that is queued calls
// org.freedesktop.Application.Activate on the owner and ends on its answer;
// without an answer within kActivateTimeoutMs it starts on its own, still
// queued, and so becomes the owner by itself once the old owner has ended.
// Every bus call of a start — connecting, authenticating and registering
// included, which libdbus would do without any time limit — ends by one
// deadline kActivateTimeoutMs after the start: a bus daemon that is stopped
// or a socket that never answers costs a start that long, then it says so
// and starts on its own, with DBUS_SESSION_BUS_ADDRESS set to an address
// that fails at once, so that Qt does not wait on that bus either. The
// address is found without libdbus's autolaunch, which waits without a
// limit: with neither the variable nor a socket in the user's runtime
// folder the start runs unguarded at once, keeping Qt off the bus alike.
// The connect's bound is a timer signal (SIGALRM, restored after), which
// reaches the start's connect only while the process has no other thread:
// the guard runs first.
//
// Either way this happens before anything of the GUI exists, so a second
// copy hands over without connecting to the display or loading a font.
namespace voltrane::guard {

#if !defined(_WIN32)
// The guard's connection to the session bus: opaque outside guard/
// (busconnection.h); it closes when the last owner lets go.
struct BusConnection;
#endif

struct InstanceProbe {
    enum class State {
        First,       // this copy is the running one
        HandedOver,  // another copy answered and shows its window: end now
        Unanswered,  // another copy runs but did not answer: start on our own; errorText says why
        Unguarded,   // no guard to be had (POSIX: no session bus): start on our own; errorText says why
        Failed,      // the marker could not be set up: errorText says why
    };
    State state = State::Failed;
    std::string errorText;  // UTF-8
#if !defined(_WIN32)
    // The connection that owns the name (First) or waits in the bus's queue
    // for it (Unanswered), for the event loop to serve (applicationservice.h);
    // null otherwise. The name is this connection's for as long as it is open.
    std::shared_ptr<BusConnection> bus;
    // HandedOver: the X display the running copy's window is on, where the
    // running copy said it is another than this copy's (isDisplayName);
    // else empty.
    std::string runningDisplay;
#endif
};

// markerName: the marker's name: the named object on Windows, the
// well-known bus name (the application id) on POSIX systems.
InstanceProbe FindRunningInstance(const char *markerName);

#if !defined(_WIN32)
// The same, telling the running copy the X display this copy would open
// (normalizedXDisplay, or empty where it has none), so that it can say
// when its window is on another. The one above tells DISPLAY's.
InstanceProbe FindRunningInstance(const char *markerName, const std::string &xDisplay);
#endif

#if !defined(_WIN32)
// How long a start waits for the bus and the running copy's answer, all its
// bus calls together: enough for a copy still starting on a loaded machine;
// a stopped copy never answers.
inline constexpr int kActivateTimeoutMs = 10000;
#endif

}  // namespace voltrane::guard
