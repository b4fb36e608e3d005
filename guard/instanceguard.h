#pragma once

#include <string>

#if !defined(_WIN32)
#include "guard/display.h"
#endif

// One running copy of the program: the single-copy guard's interface, the
// same on every platform (instanceguard_posix.cpp, instanceguard_win32.cpp).
//
// Windows: the marker is a named, pagefile-backed file mapping (read-only,
// 32 bytes) in the session's local namespace; it exists while a copy runs,
// and the system drops it with the process however that ends. A copy that
// finds it already there looks for the first copy's window by its title
// alone, posts it the instance message, restores it if it is minimized and
// brings it to the front, which Windows allows the process the user has just
// started; the first copy ignores the message. If no window has the title
// yet (the first copy is still starting, or already ending), this copy
// starts on its own.
//
// POSIX: the marker is an exclusive flock() on a file in a private folder
// of the user (markerplace.h), named after the marker name and the display
// (display.h). The kernel holds it for the life of the process and drops it
// however the process ends (SIGKILL included), so no stale state can block a
// start, and of two copies started at once exactly one gets it. The copy
// holding the marker listens on a Unix socket beside it; a copy that finds
// the marker held hands over through it (handoverprotocol.h). Every step of
// that is bounded by one deadline about a second away: a copy whose request
// is not answered by then starts on its own. For the rest of its life a copy
// keeps the marker (markerkeeper.h): the holder puts back a lock file or a
// socket taken from under it, and a copy that started on its own takes the
// marker over once its holder has ended. A platform that shows nothing to
// anyone (offscreen, minimal) takes no marker: State::Unguarded, no errorText.
//
// Either way this happens before anything of the GUI exists, so a second
// copy hands over without connecting to the display or loading a font.
namespace voltrane::guard {

struct InstanceProbe {
    enum class State {
        First,       // we hold the marker (POSIX: channelFd listens, or is -1 if it could not be opened)
        HandedOver,  // another copy answered and will show its window: end now
        Unanswered,  // another copy holds the marker but did not answer: start on our own
        Unguarded,   // there is no safe place for a marker: start on our own; errorText says why
        Failed,      // the marker could not be set up: errorText says why
    };
    State state = State::Failed;
    int channelFd = -1;     // POSIX: the listening socket, for the event loop to adopt
    std::string errorText;  // UTF-8
#if !defined(_WIN32)
    // The marker's files, for the MarkerKeeper; empty paths when this copy
    // has no marker to keep (Unguarded, HandedOver, Failed).
    struct Marker {
        std::string lockPath, socketPath;
        bool placeMadeByUs = false;  // the folder is one we may make again (markerplace.h)
        int lockFd = -1;             // the lock file this copy holds locked, or -1
        unsigned long long socketDevice = 0, socketInode = 0;  // the file channelFd listens at
    } marker;
#endif
};

// title: the application title. On Windows the running copy's window is
// found by it; on POSIX systems it is sent along, so that the first copy can
// tell a hand-over of its own program from anything else on the channel.
// markerName: the marker's name (identity.h).
InstanceProbe FindRunningInstance(const char *title, const char *markerName);

#if !defined(_WIN32)
// display: the one the program will open (the marker is named after it);
// the form above resolves it.
InstanceProbe FindRunningInstance(const char *title, const char *markerName, const Display &display);
#endif

}  // namespace voltrane::guard
