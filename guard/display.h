#pragma once

// Which display the program will open, found before anything of the GUI
// exists: the single-copy marker is named after it, and a start that has no
// display to open ends with one clear line instead of Qt's abort.
//
// The platform is chosen the way Qt 6 chooses it: QT_QPA_PLATFORM when set
// (a list tried in order), else Wayland first when WAYLAND_DISPLAY is set or
// the session says it is a Wayland one, then X11. A Wayland platform whose
// compositor socket does not answer, or whose plugin is not installed, is
// skipped as Qt skips it.
//
// The key names the display the way its server sees it, so that every
// spelling of one display gives one key: ":81", ":81.0", "unix:81" and
// ":081" are the X server 81 of this machine; "wayland-0" and
// "$XDG_RUNTIME_DIR/wayland-0" are one compositor.

#include <string>

namespace voltrane::guard {

// What the choice depends on, so that it can be tried on made-up systems.
class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    // An environment variable; nullptr when unset.
    virtual const char *env(const char *name) const = 0;
    // Whether the Wayland platform plugin of Qt is installed.
    virtual bool hasWaylandPlugin() const = 0;
    // Whether a server accepts a connection on a local socket: a path, or a
    // name in the abstract namespace when it starts with '@'.
    virtual bool localSocketAnswers(const std::string &address) const = 0;
    virtual bool tcpAnswers(const std::string &host, int port) const = 0;
};

// This process's environment and the real sockets.
const DisplaySystem &realDisplaySystem();

struct Display {
    // The Qt platform that will be used ("xcb", "wayland", "offscreen", ...);
    // empty when none can open its display.
    std::string platform;
    // The value of QT_QPA_PLATFORM that makes Qt start with that platform,
    // keeping what the user listed after it.
    std::string platformList;
    // A file-name-safe key for the display. Also set when it cannot be
    // opened, naming the display that was asked for.
    std::string key;
    // Why no display can be opened.
    std::string problem;

    bool usable() const { return !platform.empty(); }
};

Display resolveDisplay(const DisplaySystem &system = realDisplaySystem());

// A text as part of a file name: [A-Za-z0-9._-] kept, anything else '_', a
// long text cut and given a hash of the whole.
std::string fileSafe(const std::string &s);

}  // namespace voltrane::guard
