/*
 * Writes and reads the one-line activation request, and supplies the clock, startup token and peer
 * check that go with it. parseActivation takes apart what activationMessage builds, given the same
 * title and the newline removed. The builder drops unsuitable token characters, whereas the parser
 * rejects the whole line for one.
 */
#include "guard/handoverprotocol.h"

#include <cstdlib>
#include <ctime>

#include <sys/socket.h>
#include <unistd.h>

namespace voltrane::guard {

std::int64_t monotonicMilliseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string activationMessage(std::string_view title, std::int64_t deadline, std::string_view token)
{
    std::string message = std::string(title) + " ACTIVATE " + std::to_string(deadline) + ' ';
    // One byte stays reserved for the newline, so a long token is cut short rather than the line
    // left unterminated.
    for (char c : token)
        if (c > ' ' && c < 127 && message.size() < kMaxMessageSize - 1)
            message += c;
    return message + '\n';
}

std::string startupToken(std::string_view platform)
{
    // The prefix also matches variants such as "wayland-egl".
    const bool wayland = platform.substr(0, 7) == "wayland";
    for (const char *name : {wayland ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID",
                             wayland ? "DESKTOP_STARTUP_ID" : "XDG_ACTIVATION_TOKEN"}) {
        // A variable set but empty counts as unset, so the other one is still tried.
        if (const char *value = std::getenv(name); value && *value)
            return value;
    }
    return {};
}

std::optional<Activation> parseActivation(std::string_view line, std::string_view title)
{
    const std::string prefix = std::string(title) + " ACTIVATE ";
    if (line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    line.remove_prefix(prefix.size());
    const auto space = line.find(' ');
    // At most 18 digits: 999999999999999999 still fits in 64 bits, so the sum below cannot
    // overflow.
    if (space == std::string_view::npos || space == 0 || space > 18)
        return std::nullopt;
    Activation activation;
    for (char c : line.substr(0, space)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        activation.deadline = activation.deadline * 10 + (c - '0');
    }
    // May be empty, but the space before it is required.
    activation.token = std::string(line.substr(space + 1));
    for (char c : activation.token)
        if (c <= ' ' || c >= 127)
            return std::nullopt;
    return activation;
}

bool peerIsSameUser(int fd)
{
#ifdef __linux__
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
#else
    uid_t uid;
    gid_t gid;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

}  // namespace voltrane::guard
