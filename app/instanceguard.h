#pragma once

#include "display.h"

#include <string>

namespace voltrane {

// One running copy per user and graphical session, on POSIX systems (the
// Windows program has its own guard, ui/win32/instanceguard.h).
//
// The marker is an exclusive flock() on a file in a private folder
// of the user (markerplace.h), named after the marker name and the display
// (display.h). The kernel holds it for the life of the process and drops it
// however the process ends (SIGKILL included), so no stale state can block a
// start, and of two copies started at once exactly one gets it. The copy
// holding the marker listens on a Unix socket beside it; a copy that finds
// the marker held hands over through it (handoverprotocol.h). Every step of
// that is bounded by one deadline about a second away: a copy whose request
// is not answered by then starts on its own.
//
// All of this happens before anything of the GUI exists, so a second copy
// hands over without connecting to the display or loading a font.
struct InstanceProbe {
    enum class State {
        First,       // we hold the marker; channelFd listens (or is -1 if it could not be opened)
        HandedOver,  // another copy answered and will show its window: end now
        Unanswered,  // another copy holds the marker but did not answer: start on our own
        Unguarded,   // there is no safe place for a marker: start on our own; errorText says why
        Failed,      // the marker could not be set up: errorText says why
    };
    State state = State::Failed;
    int channelFd = -1;  // the listening socket, for the event loop to adopt
    std::string errorText;
};

// title: the application title, sent along so that the first copy can tell a
// hand-over of its own program from anything else on the channel.
// display: the one the program will open (the marker is named after it);
// resolved here when not given.
InstanceProbe FindRunningInstance(const char *title, const char *markerName, const Display &display);
InstanceProbe FindRunningInstance(const char *title, const char *markerName);

}  // namespace voltrane
