#pragma once

#include <string>

#if !defined(_WIN32)
#include <memory>
#endif

// One running copy of the program: the single-copy guard's interface, the
// same on every platform (instanceguard_posix.cpp, instanceguard_win32.cpp).
//
// Windows: the marker is a named, pagefile-backed file mapping (read-only,
// 32 bytes) in the session's local namespace; it exists while a copy runs,
// and the system drops it with the process however that ends. A copy that
// finds it already there looks for the first copy's main window by its
// class and title (another program's window may carry the same title),
// posts it the instance message, restores it if it is minimized and brings
// it to the front and to the top, which Windows allows the process the user
// has just started; the first copy ignores the message. If no window of ours
// has the title (the first copy is still starting, or already ending), this
// copy starts on its own.
//
// POSIX: the marker is the program's well-known name on the session bus,
// asked for with queueing allowed. The bus gives it to exactly one of any
// number of simultaneous starts and takes it back the moment its owner's
// process ends, however it ends. A start that is queued calls
// org.freedesktop.Application.Activate on the owner and ends on its answer;
// without an answer within kActivateTimeoutMs it starts on its own, still
// queued, and so becomes the owner by itself once the old owner has ended.
// Every bus call of a start — connecting and registering on the bus
// included, which libdbus does without any time limit — runs on a worker
// thread the start waits for at most kActivateTimeoutMs: a bus daemon that is
// stopped or a socket that never answers costs a start that long, then it
// says so and starts on its own, with DBUS_SESSION_BUS_ADDRESS set to an
// address that fails at once, so that Qt does not wait on that bus either.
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
#endif
};

// markerName: the marker's name: the named object on Windows, the
// well-known bus name (the application id) on POSIX systems.
InstanceProbe FindRunningInstance(const char *markerName);

#if !defined(_WIN32)
// How long a start waits for the bus and the running copy's answer, all its
// bus calls together: enough for a copy still starting on a loaded machine;
// a stopped copy never answers.
inline constexpr int kActivateTimeoutMs = 10000;
#endif

}  // namespace voltrane::guard
