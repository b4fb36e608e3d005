#include "guard/display.h"

#include <QDir>
#include <QLibraryInfo>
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
#include <sys/un.h>
#include <unistd.h>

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
    if (out.size() <= kLongest)
        return out;
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s)
        hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return out.substr(out.size() - 20) + '-' + hex;
}

namespace {

// "/a//b/./c/" -> "/a/b/c"
std::string normalPath(const std::string &path)
{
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

std::string textOf(const char *value) { return value ? value : ""; }

struct Candidate {
    bool usable = false;
    std::string key;      // empty: no display of this kind was named
    std::string problem;
};

Candidate x11(const DisplaySystem &system)
{
    Candidate c;
    const std::string display = textOf(system.env("DISPLAY"));
    if (display.empty()) {
        c.problem = "DISPLAY is not set";
        return c;
    }
    // [protocol/][host]:number[.screen]
    const auto colon = display.rfind(':');
    std::string protocol, host = display.substr(0, colon == std::string::npos ? 0 : colon);
    if (const auto slash = host.find('/'); slash != std::string::npos && host[0] != '/') {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    std::size_t digits = 0;
    if (colon != std::string::npos)
        while (colon + 1 + digits < display.size() && display[colon + 1 + digits] >= '0' &&
               display[colon + 1 + digits] <= '9')
            ++digits;
    const std::size_t after = colon + 1 + digits;
    if (colon == std::string::npos || digits == 0 || digits > 5 ||
        (after < display.size() && display[after] != '.')) {
        c.problem = "DISPLAY=" + display + " is not a display name";
        return c;
    }
    const int number = std::atoi(display.substr(colon + 1, digits).c_str());

    if (!host.empty() && host[0] == '/') {
        // A socket given by its path (as some launchers do).
        c.key = "x11-" + fileSafe(normalPath(host)) + '-' + std::to_string(number);
        c.usable = system.localSocketAnswers(host);
    } else if (host.empty() || host == "unix" || protocol == "unix") {
        c.key = "x11-" + std::to_string(number);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        c.usable = system.localSocketAnswers('@' + path) || system.localSocketAnswers(path);
    } else {
        c.key = "x11-" + fileSafe(host) + '-' + std::to_string(number);
        c.usable = system.tcpAnswers(host, 6000 + number);
    }
    if (!c.usable)
        c.problem = "no X server answers at DISPLAY=" + display;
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
    c.key = "wayland-" + fileSafe(!dir.empty() && path.substr(0, std::max<std::size_t>(slash, 1)) == dir
                                      ? path.substr(slash + 1)
                                      : path);
    // A compositor that started us may hand over a connected socket instead.
    const bool handedSocket = !textOf(system.env("WAYLAND_SOCKET")).empty();
    c.usable = system.hasWaylandPlugin() && (handedSocket || system.localSocketAnswers(path));
    if (!system.hasWaylandPlugin())
        c.problem = "Qt's Wayland platform plugin is not installed";
    else if (!c.usable)
        c.problem = "no Wayland compositor answers at " + path;
    return c;
}

std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i <= list.size()) {
        const std::size_t end = std::min(list.find(';', i), list.size());
        if (end > i)
            items.push_back(list.substr(i, end - i));
        i = end + 1;
    }
    return items;
}

class RealDisplaySystem : public DisplaySystem {
public:
    const char *env(const char *name) const override { return std::getenv(name); }

    bool hasWaylandPlugin() const override
    {
        QStringList dirs;
        if (const char *path = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); path && *path)
            dirs << QString::fromLocal8Bit(path);
        if (const char *paths = std::getenv("QT_PLUGIN_PATH"); paths && *paths)
            for (const QString &p : QString::fromLocal8Bit(paths).split(QLatin1Char(':'), Qt::SkipEmptyParts))
                dirs << p + QLatin1String("/platforms");
        dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
        for (const QString &dir : dirs)
            if (!QDir(dir).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
                return true;
        return false;
    }

    bool localSocketAnswers(const std::string &address) const override
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (address.empty() || address.size() >= sizeof addr.sun_path)
            return false;
        std::memcpy(addr.sun_path, address.data(), address.size());
        socklen_t len = sizeof addr;
        if (address[0] == '@') {
            addr.sun_path[0] = '\0';
            len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        }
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
                answers = ::poll(&p, 1, 2000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                          error == 0;
            }
            ::close(fd);
        }
        ::freeaddrinfo(found);
        return answers;
    }
};

}  // namespace

const DisplaySystem &realDisplaySystem()
{
    static const RealDisplaySystem system;
    return system;
}

Display resolveDisplay(const DisplaySystem &system)
{
    std::vector<std::string> platforms = split(textOf(system.env("QT_QPA_PLATFORM")));
    if (platforms.empty()) {
        if (system.env("WAYLAND_DISPLAY") || textOf(system.env("XDG_SESSION_TYPE")) == "wayland")
            platforms = {"wayland", "xcb"};
        else
            platforms = {"xcb"};
    }

    Display display;
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        const std::string name = platforms[i].substr(0, platforms[i].find(':'));
        Candidate c;
        if (name == "xcb") {
            c = x11(system);
        } else if (name.compare(0, 7, "wayland") == 0) {
            c = wayland(system);
        } else {
            // offscreen, minimal, vnc, eglfs...: no display server to ask.
            c.usable = true;
            c.key = "qpa-" + fileSafe(name);
        }
        if (display.key.empty())
            display.key = c.key;
        if (c.usable) {
            display.platform = name;
            display.key = c.key;
            display.problem.clear();
            for (std::size_t j = i; j < platforms.size(); ++j)
                display.platformList += (j > i ? ";" : "") + platforms[j];
            return display;
        }
        display.problem += (display.problem.empty() ? "" : "; ") + c.problem;
    }
    if (display.key.empty())
        display.key = "none";
    return display;
}

}  // namespace voltrane::guard
