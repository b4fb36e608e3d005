#pragma once

// The POSIX hand-over between two copies of the program: what a second copy
// sends to the first one over the local socket, and what it gets back.
//
//   second copy -> first copy:  "<title> ACTIVATE <deadline> <token>\n"
//   first copy  -> second copy: "OK\n"
//
// deadline: the moment (CLOCK_MONOTONIC, milliseconds) after which the second
// copy stops waiting and opens its own window. A first copy that reads the
// request later (it was stopped, or busy) must not act on it: the user
// already has the other window, and raising ours would steal the focus.
// token: the window-activation token the second copy was started with
// (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11), possibly empty.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voltrane::guard {

constexpr std::size_t kMaxMessageSize = 512;
constexpr char kAnswer[] = "OK\n";

// Now on the clock the deadline is given in, shared by all local processes.
std::int64_t monotonicMilliseconds();

// The request a second copy sends, ending in '\n' and at most
// kMaxMessageSize bytes long. The token is reduced to printable ASCII
// without spaces.
std::string activationMessage(std::string_view title, std::int64_t deadline, std::string_view token);

// The token this copy was started with, from its environment: the one of the
// platform (a Qt platform name) it will use when it has both.
std::string startupToken(std::string_view platform);

struct Activation {
    std::int64_t deadline = 0;
    std::string token;
};

// Reads one request line (without its '\n'). None for anything that is not
// a request of the program titled title.
std::optional<Activation> parseActivation(std::string_view line, std::string_view title);

// Whether the process at the other end of a local socket runs as our user.
bool peerIsSameUser(int fd);

}  // namespace voltrane::guard
