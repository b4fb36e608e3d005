/*
 * Walks the list of Qt platforms the program could start on and settles on the first that has a
 * plugin and, for X11 or Wayland, a server to talk to. resolveDisplay() takes the default list
 * from the environment, lets readQtArguments() override it from argv, then gets a Candidate for
 * each entry, from x11() or wayland() where a server is involved. Questions about the environment,
 * sockets and plugins go through the DisplaySystem passed in, which RealDisplaySystem answers on
 * the actual machine. Entries that fail leave their reasons behind, and the first key found is
 * kept, so a caller with no usable display can still tell what was asked for.
 */
#include "guard/display.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef VOLTRANE_HAS_X11
#include <xcb/xcb.h>
#endif

namespace voltrane::guard {

// Keeps [A-Za-z0-9._-]; a long text is cut and given a hash of the whole, so
// that two long paths that differ only at the end stay apart.
std::string fileSafe(const std::string &s)
{
    std::string out;
    for (char c : s) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        out += safe ? c : '_';
    }
    constexpr std::size_t kLongest = 40;
    // Measured after replacement, which is byte for byte, so the length equals that of the input.
    // A text of exactly 40 characters still passes unhashed.
    if (out.size() <= kLongest)
        return out;
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    // Runs over the original text, not the replaced one, so long texts that differ only in a
    // replaced character also get different hashes.
    for (unsigned char c : s)
        hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    // The tail is kept because the end of a path tells more than its start. The result is 20 + 1 +
    // 16 = 37 characters, again within the limit of 40.
    return out.substr(out.size() - 20) + '-' + hex;
}

namespace {

// "/a//b/./c/" -> "/a/b/c"
std::string normalPath(const std::string &path)
{
    // Works on the text alone: symbolic links are not followed and ".." stays as it is. A text
    // with no real parts, such as "" or "//", gives "/", so the result always begins with a slash,
    // which wayland() relies on when it looks for the last one.
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t end = std::min(path.find('/', i), path.size());
        const std::string part = path.substr(i, end - i);
        if (!part.empty() && part != ".")
            out += '/' + part;
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

// Makes an unset variable and an empty one look the same. Where the difference matters, call env()
// directly.
std::string textOf(const char *value) { return value ? value : ""; }

// Changes ASCII letters only, so the result does not depend on the locale and keys stay the same
// between runs.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The parts of a text between separators, empty ones left out (as Qt reads
// its platform list and each entry's options).
std::vector<std::string> split(const std::string &list, char separator)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    // When no separator is left, end is the text's size and i becomes size + 1, which ends the
    // loop. "wayland;;xcb" gives "wayland" and "xcb"; an empty text gives no items.
    while (i <= list.size()) {
        const std::size_t end = std::min(list.find(separator, i), list.size());
        if (end > i)
            items.push_back(list.substr(i, end - i));
        i = end + 1;
    }
    return items;
}

// The verdict on one platform entry. The key can be set while usable is false, so that a display
// that does not answer is still named; problem is for the user to read.
struct Candidate {
    bool usable = false;
    std::string key;      // empty: no display of this kind was named
    std::string problem;
};

// An X11 display name as libxcb reads it: [protocol/][host]:number[.screen].
struct X11Name {
    bool valid = false;
    bool hasProtocol = false;
    std::string protocol, host;
    int number = 0;
    int screen = 0;
};

// Takes the name apart from the outside in: protocol up to the last slash, host up to the last
// colon, then the numbers. "tcp/[::1]:10.1" gives protocol "tcp", host "[::1]", number 10 and
// screen 1. On an early return valid stays false, and the fields filled so far are not to be used.
X11Name parseX11Name(const std::string &name)
{
    X11Name x;
    std::string rest = name;
    if (const auto slash = rest.rfind('/'); slash != std::string::npos) {
        x.hasProtocol = true;
        x.protocol = rest.substr(0, slash);
        rest.erase(0, slash + 1);
    }
    // The last colon, because an IPv6 host has colons of its own.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos)
        return x;
    x.host = rest.substr(0, colon);
    // The numbers are read by strtoul, as libxcb reads them.
    const char *number = rest.c_str() + colon + 1;
    char *end = nullptr;
    const unsigned long n = std::strtoul(number, &end, 10);
    if (end == number)
        return x;
    unsigned long screen = 0;
    // After the number only the end or ".screen" may follow, and the screen must have digits and
    // end the text: ":0." and ":0.1x" are both refused.
    if (*end != '\0') {
        if (*end != '.')
            return x;
        const char *s = end + 1;
        screen = std::strtoul(s, &end, 10);
        if (end == s || *end != '\0')
            return x;
    }
    x.number = static_cast<int>(static_cast<unsigned int>(n));
    x.screen = static_cast<int>(static_cast<unsigned int>(screen));
    x.valid = true;
    return x;
}

// source: how the name was given ("DISPLAY=:0", "-display :0").
Candidate x11(const DisplaySystem &system, const std::string &name, const std::string &source)
{
    Candidate c;
    if (name.empty()) {
        c.problem = "DISPLAY is not set";
        return c;
    }
    const X11Name x = parseX11Name(name);
    const bool unixProtocol = x.hasProtocol && x.protocol == "unix";
    // An empty host or the host "unix" means this machine's local socket, as does the protocol
    // "unix". A TCP protocol without a host, as in "tcp/:0", therefore fits neither case and is
    // refused below.
    const bool tcp = !unixProtocol && !x.host.empty() && x.host != "unix";
    const bool knownProtocol = !x.hasProtocol || unixProtocol ||
                               (tcp && (x.protocol == "tcp" || x.protocol == "inet" || x.protocol == "inet6"));
    if (!x.valid || !knownProtocol) {
        c.problem = source + " is not a display name";
        return c;
    }
    // Built from the parsed number, so leading zeros vanish. The screen is left out of the key on
    // purpose: ":0" and ":0.1" are one server and both give "x11-0".
    const std::string number = std::to_string(x.number);
    if (tcp) {
        std::string host = x.host;
        // getaddrinfo() wants an IPv6 address without its brackets: "[::1]" becomes "::1".
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        c.key = "x11-" + fileSafe(lower(host)) + '-' + number;
        // X servers listen on TCP port 6000 plus the display number, so display 10 is port 6010.
        // The mask keeps the port within 16 bits.
        c.usable = system.tcpAnswers(host, (6000 + x.number) & 0xffff);
    } else {
        c.key = "x11-" + number;
        // A local X server may listen on the abstract name, the socket file or both, so one answer
        // from either is enough.
        const std::string path = "/tmp/.X11-unix/X" + number;
        c.usable = system.localSocketAnswers('@' + path) || system.localSocketAnswers(path);
    }
    if (!c.usable)
        c.problem = "no X server answers at " + source;
    else if (x.screen != 0 && system.x11Screens(name) <= x.screen) {
        // Screens count from 0, so a server with two screens has 0 and 1, and asking for screen 2
        // ends here. The key stays set, as the server itself was found.
        c.usable = false;
        c.problem = "the X server at " + source + " has no screen " + std::to_string(x.screen);
    }
    return c;
}

Candidate wayland(const DisplaySystem &system)
{
    Candidate c;
    std::string name = textOf(system.env("WAYLAND_DISPLAY"));
    if (name.empty())
        name = "wayland-0";  // what the Wayland library connects to then
    const std::string runtime = textOf(system.env("XDG_RUNTIME_DIR"));
    std::string path;
    // An absolute name stands by itself; a relative one needs an absolute XDG_RUNTIME_DIR to be
    // looked up in.
    if (name[0] == '/') {
        path = normalPath(name);
    } else if (!runtime.empty() && runtime[0] == '/') {
        path = normalPath(runtime + '/' + name);
    } else {
        c.key = "wayland-" + fileSafe(name);
        c.problem = "no Wayland compositor: XDG_RUNTIME_DIR is not set";
        return c;
    }
    // A compositor of the runtime directory goes by its name there.
    const std::string dir = runtime.empty() || runtime[0] != '/' ? std::string() : normalPath(runtime);
    const auto slash = path.rfind('/');
    // With the runtime directory /run/user/1000, "/run/user/1000/wayland-0" is cut to "wayland-0",
    // the same as the bare name gives; a socket elsewhere keeps its whole path. The max() keeps
    // the slash when the directory is "/" itself, since the parent of "/wayland-0" would otherwise
    // come out empty.
    c.key = "wayland-" + fileSafe(!dir.empty() && path.substr(0, std::max<std::size_t>(slash, 1)) == dir
                                      ? path.substr(slash + 1)
                                      : path);
    // A compositor that started us may hand over a connected socket instead.
    const bool handedSocket = !textOf(system.env("WAYLAND_SOCKET")).empty();
    // With a socket handed over, the path is not probed, since the connection will not go through
    // it. The key still comes from the name.
    c.usable = handedSocket || system.localSocketAnswers(path);
    if (!c.usable)
        c.problem = "no Wayland compositor answers at " + path;
    return c;
}

// What Qt reads of the program's arguments before it opens a display
// (QGuiApplication's platform options, then those of its X11 platform).
struct QtArguments {
    std::string platform;  // the platform list: the user's or Qt's default, or the -platform argument
    int platformIndex = 0;  // where that argument's value is in argv
    std::string pluginPath;
    bool pluginPathGiven = false;
    std::string display;  // -display, for the X11 platform
    bool displayGiven = false;
};

// Whether argv[i] is the option name, with one or two dashes.
bool isOption(const char *arg, const char *name)
{
    if (arg[0] != '-')
        return false;
    if (arg[1] == '-')
        ++arg;
    return std::strcmp(arg, name) == 0;
}

// platform comes in as the default list and is overwritten at each -platform, so the last one
// wins. An option at the very end without a value changes nothing.
QtArguments readQtArguments(int argc, const char *const *argv, std::string platform)
{
    QtArguments a;
    // QGuiApplication: its options with a value, the value taken whatever it
    // looks like; the aliases -geometry, -title and -icon only while the
    // platform named so far is X11.
    std::vector<const char *> rest;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!arg)
            continue;
        if (arg[0] != '-') {
            rest.push_back(arg);
            continue;
        }
        // Worked out anew for each argument, so order counts: in "-platform xcb -title Foo" the
        // word Foo is taken as the title's value, while with "-title Foo" ahead of it both words
        // go on to the second pass.
        const bool xcbIsDefault = platform.compare(0, 3, "xcb") == 0;
        if (isOption(arg, "-platformpluginpath")) {
            if (++i < argc) {
                a.pluginPath = textOf(argv[i]);
                a.pluginPathGiven = true;
            }
        } else if (isOption(arg, "-platform")) {
            if (++i < argc) {
                platform = textOf(argv[i]);
                a.platformIndex = i;
            }
        } else if (isOption(arg, "-platformtheme") || isOption(arg, "-qwindowgeometry") ||
                   isOption(arg, "-qwindowtitle") || isOption(arg, "-qwindowicon") ||
                   (xcbIsDefault && (isOption(arg, "-geometry") || isOption(arg, "-title") || isOption(arg, "-icon")))) {
            // Skips the value too, so that a value like "-display" is not mistaken for an option
            // in the second pass.
            ++i;
        } else {
            rest.push_back(arg);
        }
    }
    a.platform = platform;
    // The X11 platform, on what is left: the last -display that has a value.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // -name and -visual matter only because they take a value: the word after them must not be
        // read as an option.
        if ((isOption(rest[i], "-display") || isOption(rest[i], "-name") || isOption(rest[i], "-visual")) &&
            i + 1 < rest.size()) {
            if (isOption(rest[i], "-display")) {
                a.display = rest[i + 1];
                a.displayGiven = true;
            }
            ++i;
        }
    }
    return a;
}

// Platforms that draw for nobody: no display to share.
bool showsNothing(const std::string &platform) { return platform == "offscreen" || platform == "minimal"; }

class RealDisplaySystem : public DisplaySystem {
public:
    const char *env(const char *name) const override { return std::getenv(name); }

    bool hasPlatformPlugin(const std::string &key, const std::string &extraPath) const override
    {
        // First by the file name the plugin has in Qt's own builds, which
        // costs a look at one file per folder; then by what the plugins in
        // all of Qt's folders say they are, which reads each of them.
        QStringList dirs;
        // Used as it stands, whereas the folders from QT_PLUGIN_PATH hold plugins of several kinds
        // and need "/platforms" added.
        if (!extraPath.empty())
            dirs << QString::fromLocal8Bit(extraPath.c_str());
        if (const char *paths = std::getenv("QT_PLUGIN_PATH"); paths && *paths)
            for (const QString &p : QString::fromLocal8Bit(paths).split(QLatin1Char(':'), Qt::SkipEmptyParts))
                dirs << p + QLatin1String("/platforms");
#ifdef VOLTRANE_QT_PLUGINS
        dirs << QStringLiteral(VOLTRANE_QT_PLUGINS "/platforms");
#endif
        const QString file = QLatin1String("libq") +
                             QString::fromStdString(key == "wayland" ? std::string("wayland-generic") : key) +
                             QLatin1String(".so");
        for (const QString &dir : dirs) {
            struct stat st;
            if (::stat(QFile::encodeName(dir + QLatin1Char('/') + file).constData(), &st) == 0 && S_ISREG(st.st_mode))
                return true;
        }
        // Added only after the quick pass, so Qt's own folder is searched by metadata alone. The
        // earlier folders are searched again too, which finds plugins whose file name differs from
        // their key.
        dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
        const QString wanted = QString::fromStdString(key);
        for (const QString &dir : dirs) {
            for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files)) {
                const QJsonObject meta = QPluginLoader(info.absoluteFilePath()).metaData();
                if (!meta.value(QLatin1String("IID")).toString().startsWith(
                        QLatin1String("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")))
                    continue;
                const QJsonArray keys = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
                for (const QJsonValue &k : keys)
                    if (k.toString().compare(wanted, Qt::CaseInsensitive) == 0)
                        return true;
            }
        }
        return false;
    }

    bool localSocketAnswers(const std::string &address) const override
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Too long a path is refused rather than cut, as a cut one would name another socket.
        // Keeping it shorter than the array leaves room for the closing zero.
        if (address.empty() || address.size() >= sizeof addr.sun_path)
            return false;
        std::memcpy(addr.sun_path, address.data(), address.size());
        socklen_t len = sizeof addr;
        if (address[0] == '@') {
            addr.sun_path[0] = '\0';
            // In the abstract namespace each byte within the length is part of the name, so the
            // length must stop at the last character; trailing zeros would make it a different
            // name.
            len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        }
        // Non-blocking, so that a server with a full queue cannot hold up the start.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        // EAGAIN: the server's queue is full, but it is there.
        const bool answers = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0 || errno == EAGAIN;
        ::close(fd);
        return answers;
    }

    bool tcpAnswers(const std::string &host, int port) const override
    {
        // The address family is left open, so both IPv4 and IPv6 addresses are tried, in the order
        // the resolver gives them, until one answers.
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
            return false;
        bool answers = false;
        for (addrinfo *ai = found; ai && !answers; ai = ai->ai_next) {
            const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
            if (fd < 0)
                continue;
            if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
                answers = true;
            } else if (errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int error = 0;
                socklen_t len = sizeof error;
                // The socket also becomes writable when the connection fails, so SO_ERROR has to
                // tell the two apart. The wait is up to 2 seconds for each address, not for the
                // host as a whole.
                answers = ::poll(&p, 1, 2000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                          error == 0;
            }
            ::close(fd);
        }
        ::freeaddrinfo(found);
        return answers;
    }

    int x11Screens(const std::string &displayName) const override
    {
#ifdef VOLTRANE_HAS_X11
        // Only the screen count is wanted: connect asking for screen 0.
        const X11Name x = parseX11Name(displayName);
        std::string first = displayName;
        if (x.valid)
            first = displayName.substr(0, displayName.rfind('.'));
        // xcb_connect() returns an object even when it fails, so the error is asked for separately
        // and the disconnect is needed in both cases. The setup belongs to the connection, so the
        // count is taken before that.
        xcb_connection_t *c = xcb_connect(first.c_str(), nullptr);
        const int screens = xcb_connection_has_error(c) ? 0 : xcb_setup_roots_length(xcb_get_setup(c));
        xcb_disconnect(c);
        return screens;
#else
        (void)displayName;
        return 0;
#endif
    }
};

}  // namespace

const DisplaySystem &realDisplaySystem()
{
    static const RealDisplaySystem system;
    return system;
}

Display resolveDisplay(int argc, const char *const *argv, const DisplaySystem &system)
{
    // Qt's default list: the one we give it unless told otherwise.
    std::string defaultList = textOf(system.env("QT_QPA_PLATFORM"));
    // A WAYLAND_DISPLAY that is set but empty still puts Wayland first here; wayland() then falls
    // back to "wayland-0".
    if (defaultList.empty())
        defaultList = system.env("WAYLAND_DISPLAY") || textOf(system.env("XDG_SESSION_TYPE")) == "wayland"
                          ? "wayland;xcb"
                          : "xcb";
    const QtArguments args = readQtArguments(argc, argv, defaultList);
    const std::string pluginPath =
        args.pluginPathGiven ? args.pluginPath : textOf(system.env("QT_QPA_PLATFORM_PLUGIN_PATH"));
    const std::vector<std::string> platforms = split(args.platform, ';');

    Display display;
    display.platformArgument = args.platformIndex;
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        const std::vector<std::string> parts = split(platforms[i], ':');
        if (parts.empty())
            continue;
        const std::string name = lower(parts.front());
        Candidate c;
        if (name == "xcb") {
            // An empty -display value counts as not given, and DISPLAY is used.
            const bool fromArgument = args.displayGiven && !args.display.empty();
            const std::string x = fromArgument ? args.display : textOf(system.env("DISPLAY"));
            c = x11(system, x, fromArgument ? "-display " + x : "DISPLAY=" + x);
        } else if (name.compare(0, 7, "wayland") == 0) {
            c = wayland(system);
        } else {
            // offscreen, minimal, vnc, eglfs...: no display server to ask.
            c.usable = true;
            c.key = "qpa-" + fileSafe(name);
        }
        // Asked last, so the folders are searched only for a platform whose display would work.
        // The key set above remains.
        if (c.usable && !system.hasPlatformPlugin(name, pluginPath)) {
            c.usable = false;
            c.problem = "Qt has no platform plugin \"" + name + '"';
        }
        // Keeps the first display that was named, for the case where none can be opened. An entry
        // without a key, such as xcb with DISPLAY unset, leaves the place to the next one.
        if (display.key.empty())
            display.key = c.key;
        if (c.usable) {
            display.platform = name;
            display.key = c.key;
            display.shared = !showsNothing(name);
            display.problem.clear();
            // Rejected entries are left out and the rest keep their options:
            // "wayland;xcb:opt;offscreen" with no compositor but a working X server gives
            // "xcb:opt;offscreen".
            for (std::size_t j = i; j < platforms.size(); ++j)
                display.platformList += (j > i ? ";" : "") + platforms[j];
            return display;
        }
        display.problem += (display.problem.empty() ? "" : "; ") + c.problem;
    }
    // Still empty only when no entry had a name, as with ";", since each entry that was tried and
    // failed has added its reason.
    if (display.problem.empty())
        display.problem = (args.platformIndex > 0 ? "-platform \"" : "QT_QPA_PLATFORM=\"") + args.platform +
                          "\" names no platform";
    if (display.key.empty())
        display.key = "none";
    return display;
}

// With argc 0 the argument loop never runs, so the null argv is not touched and the environment
// alone decides.
Display resolveDisplay(const DisplaySystem &system) { return resolveDisplay(0, nullptr, system); }

}  // namespace voltrane::guard
