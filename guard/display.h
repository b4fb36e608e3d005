#pragma once

// Which display the program will open, found before anything of the GUI
// exists: the single-copy marker is named after it, and a start that has no
// display to open ends with one clear line instead of Qt's abort.
//
// The platform is chosen the way Qt 6 chooses it: a "-platform" (or
// "--platform") argument, else QT_QPA_PLATFORM when set (a list tried in
// order, names in any case, each with its ":options"), else Wayland first
// when WAYLAND_DISPLAY is set or the session says it is a Wayland one, then
// X11. Qt has no "-platform=name" form: such an argument is left to the
// program, as Qt leaves it. A platform whose plugin is not installed is
// skipped, as Qt skips it, and so is a Wayland platform whose compositor does
// not answer.
//
// The X11 display is the one the X library (libxcb) will open: a "-display"
// argument of Qt's X11 platform, else DISPLAY, read with libxcb's grammar
// ([protocol/][host]:number[.screen]; protocol "unix", "tcp", "inet" or
// "inet6"), so that a name libxcb cannot open (DISPLAY=/tmp/.X11-unix/X0:0)
// is refused here rather than by Qt's abort.
//
// The key names the display the way its server sees it, so that every
// spelling of one display gives one key: ":81", ":81.0", "unix:81" and
// ":081" are the X server 81 of this machine; "wayland-0" and
// "$XDG_RUNTIME_DIR/wayland-0" are one compositor. Platforms that show
// nothing to anyone (offscreen, minimal) are no display to share: every
// copy on them runs on its own.

#include <string>

namespace voltrane::guard {

// What the choice depends on, so that it can be tried on made-up systems.
class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    // An environment variable; nullptr when unset.
    virtual const char *env(const char *name) const = 0;
    // Whether a Qt platform plugin of this key (lower case: "xcb",
    // "wayland", "offscreen") is installed; extraPath: the folder Qt is told
    // to look in first (-platformpluginpath, QT_QPA_PLATFORM_PLUGIN_PATH),
    // possibly empty.
    virtual bool hasPlatformPlugin(const std::string &key, const std::string &extraPath) const = 0;
    // Whether a server accepts a connection on a local socket: a path, or a
    // name in the abstract namespace when it starts with '@'.
    virtual bool localSocketAnswers(const std::string &address) const = 0;
    virtual bool tcpAnswers(const std::string &host, int port) const = 0;
    // How many screens the X server of a display name has; 0 when none
    // answers. Asked only for a screen other than the first.
    virtual int x11Screens(const std::string &displayName) const = 0;
};

// This process's environment, Qt's plugin folders and the real sockets.
const DisplaySystem &realDisplaySystem();

struct Display {
    // The Qt platform that will be used ("xcb", "wayland", "offscreen", ...);
    // empty when none can open its display.
    std::string platform;
    // The platform list that makes Qt start with that platform, keeping what
    // the user listed after it: the value for QT_QPA_PLATFORM, and for the
    // -platform argument when there is one.
    std::string platformList;
    // Where in argv the value of the -platform argument that Qt will read is;
    // 0 when there is none.
    int platformArgument = 0;
    // A file-name-safe key for the display. Also set when it cannot be
    // opened, naming the display that was asked for.
    std::string key;
    // Whether the display is one the user's copies share. False for
    // platforms that show nothing to anyone (offscreen, minimal): such a copy
    // takes no single-copy marker.
    bool shared = true;
    // Why no display can be opened.
    std::string problem;

    bool usable() const { return !platform.empty(); }
};

// argc, argv: the program's arguments, read as Qt will read them.
Display resolveDisplay(int argc, const char *const *argv, const DisplaySystem &system = realDisplaySystem());
Display resolveDisplay(const DisplaySystem &system = realDisplaySystem());

// A text as part of a file name: [A-Za-z0-9._-] kept, anything else '_', a
// long text cut and given a hash of the whole.
std::string fileSafe(const std::string &s);

}  // namespace voltrane::guard
