#pragma once

#include <cstddef>
#include <string>

namespace voltrane {

// One running copy per user and graphical session.
//
// On Windows the marker is the named file mapping of the session's local
// namespace and a second copy raises the first one's window by its title
// (instanceguard_windows.cpp). Elsewhere the marker is an exclusive flock() on a file in the user's runtime
// directory, named after the marker name and the display. The kernel holds it
// for the life of the process and drops it however the process ends (SIGKILL
// included), so no stale state can block a start, and of two copies started
// at once exactly one gets it.
//
// The copy holding the marker listens on a Unix socket beside it. A copy that
// finds the marker held connects there, passes on the window-activation token
// it was started with, and waits up to about a second for the answer; only if
// none comes (the first copy is hung, or ending) does it start on its own.
//
// All of this happens before anything of the GUI exists, so a second copy
// hands over without connecting to the display or loading a font.
struct InstanceProbe {
    enum class State {
        First,       // we hold the marker; channelFd listens (or is -1 if it could not be opened)
        HandedOver,  // another copy answered and will show its window: end now
        Unanswered,  // another copy holds the marker but did not answer: start on our own
        Failed,      // the marker could not be set up: errorText says why
    };
    State state = State::Failed;
    int channelFd = -1;  // the listening socket, for the event loop to adopt
    std::string errorText;
};

// title: the application title, sent along so that the first copy can tell a
// hand-over of its own program from anything else on the channel.
InstanceProbe FindRunningInstance(const char *title, const char *markerName);

#ifndef _WIN32
// The folder the marker lives in: $XDG_RUNTIME_DIR when it is a private
// directory of ours, else a private folder of ours under the temporary
// directory. Throws std::system_error with the reason when neither is usable.
std::string markerDirectory();

// The graphical session the copy belongs to, as a file-name-safe key.
std::string displayKey();

// The message a second copy sends: "<title> ACTIVATE <token>\n". The token is
// the one the copy was started with (XDG_ACTIVATION_TOKEN on Wayland,
// DESKTOP_STARTUP_ID on X11), reduced to printable ASCII.
std::string activationMessage(const char *title);
constexpr std::size_t kMaxMessageSize = 512;

// Whether the process at the other end of a local socket runs as our user.
bool peerIsSameUser(int fd);
constexpr char kAnswer[] = "OK\n";
#endif

}  // namespace voltrane
