/*
 * Decides whether this process is the first copy by trying to lock a file, and otherwise passes an
 * activation message to the copy that holds the lock. The file and the socket beside it share a
 * base path built from markerDirectory(), the marker name and displayKey(). FindRunningInstance()
 * alternates between the lock and tryHandOver() until one succeeds, the lock fails for good or the
 * deadline passes. The winner opens its channel with listenOn(), and the lock must be held before
 * that, because listenOn() removes whatever socket is there.
 */
#include "instanceguard.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace voltrane {

namespace {

using Clock = std::chrono::steady_clock;
// How long a second copy keeps trying to reach the first one.
constexpr auto kHandOverBound = std::chrono::milliseconds(1000);
constexpr auto kRetryPause = std::chrono::milliseconds(10);

// Reads errno at the moment of the call, so nothing that may change it can come between the
// failure and this.
std::system_error systemError(const std::string &what)
{
    return std::system_error(errno, std::generic_category(), what);
}

// A directory we own and nobody else can enter, not reached through a symlink.
bool isPrivateDirectory(const std::string &path)
{
    struct stat st;
    // lstat() looks at a symlink itself, which is then no directory. Mode 0700 passes; 0750 leaves
    // 050 after the mask and fails.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// Sole owner of a descriptor, closed on every way out of a scope. It cannot be copied, as two
// owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
    void reset(int fd = -1) { if (fd_ >= 0) ::close(fd_); fd_ = fd; }

private:
    int fd_;
};

bool socketAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The terminating null must fit too: with the 108 bytes Linux gives sun_path, 107 characters
    // is the longest path.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Opens the channel of the first copy. A stale socket left by a copy that
// ended is replaced: we hold the marker, so nobody else listens there.
int listenOn(const std::string &path)
{
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        // No system call failed here, so errno is set by hand for the caller's error text.
        errno = ENAMETOOLONG;
        return -1;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return -1;
    ::unlink(path.c_str());
    // bind() creates the socket file and fails if the name exists, hence the unlink first. The
    // mask keeps group and others out from the moment the file appears; it applies to the whole
    // process, so it is put back at once.
    const mode_t oldMask = ::umask(077);
    const int bound = ::bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::umask(oldMask);
    // From here on a copy can connect and send before the event loop runs; it waits in the backlog
    // until accepted.
    if (bound != 0 || ::listen(fd.get(), 16) != 0)
        return -1;
    return fd.release();
}

}  // namespace

// Asks the kernel who is at the other end, so the answer does not rest on anything the peer sends.
// Both sides use it, and a failed query counts as a different user.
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

namespace {

// One attempt to hand over: connect, send, wait for the answer until deadline.
bool tryHandOver(const std::string &path, const std::string &message, Clock::time_point deadline)
{
    sockaddr_un addr;
    if (!socketAddress(path, addr))
        return false;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return false;
    // This comes before the send, so the token does not reach another user's process.
    if (!peerIsSameUser(fd.get()))
        return false;  // not a copy of ours
    if (::send(fd.get(), message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size()))
        return false;
    std::string answer;
    while (answer.size() < sizeof kAnswer - 1) {
        // The cast drops fractions: 0.7 ms left becomes 0 and ends the attempt. A negative timeout
        // would make poll() wait without limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[8];
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        // Zero means the other side closed without a full answer, as ActivationServer does with a
        // connection it refuses.
        if (n <= 0)
            return false;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    return answer.compare(0, sizeof kAnswer - 1, kAnswer) == 0;
}

// Works byte by byte, so "a/b:1" becomes "a_b_1" and a two-byte UTF-8 letter becomes two
// underscores. With slashes gone the result stays within one path component, and the cut limits
// what it adds to the socket path.
std::string fileSafe(const std::string &s)
{
    std::string out;
    for (char c : s) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        out += safe ? c : '_';
    }
    return out.substr(0, 64);
}

}  // namespace

std::string markerDirectory()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (isPrivateDirectory(runtime))
            return runtime;
    }
    // No usable runtime directory: a private folder of our own in /tmp.
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp")) +
                      "/voltrane-" + std::to_string(getuid());
    // An existing folder is normal, as an earlier copy may have made it. Other users can create
    // names in /tmp too, so the check below covers both cases.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw systemError(dir);
    if (!isPrivateDirectory(dir)) {
        errno = EACCES;  // someone else's, a symlink, or open to others
        throw systemError(dir);
    }
    return dir;
}

// Wayland wins when both variables are set. With neither, starts share the key "console".
std::string displayKey()
{
    if (const char *wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        return "wayland-" + fileSafe(wayland);
    if (const char *x11 = std::getenv("DISPLAY"); x11 && *x11) {
        std::string display = x11;
        // ":0" and ":0.0" are one session: drop the screen number.
        const auto colon = display.rfind(':');
        // The search starts at the colon to spare dots in a host name: "host.lan:10.0" becomes
        // "host.lan:10".
        const auto dot = display.find('.', colon == std::string::npos ? 0 : colon);
        if (colon != std::string::npos && dot != std::string::npos)
            display.erase(dot);
        return "x11-" + fileSafe(display);
    }
    return "console";
}

std::string activationMessage(const char *title)
{
    std::string token;
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (const char *value = std::getenv(name); value && *value) {
            token = value;
            break;
        }
    }
    // Keeps only printable ASCII without spaces; a line break inside the token would end the
    // message early.
    std::string clean;
    for (char c : token)
        if (c > ' ' && c < 127)
            clean += c;
    std::string message = std::string(title) + " ACTIVATE " + clean;
    // Leaves one byte for the line break, without which the receiver would drop a message that
    // fills its limit.
    message.resize(std::min(message.size(), kMaxMessageSize - 1));
    return message + '\n';
}

InstanceProbe FindRunningInstance(const char *title, const char *markerName)
{
    // The state starts as Failed, so the early returns below need only set errorText.
    InstanceProbe probe;
    std::string base;
    try {
        base = markerDirectory() + '/' + markerName + '-' + displayKey();
    } catch (const std::system_error &e) {
        probe.errorText = e.what();
        return probe;
    }
    const std::string lockPath = base + ".lock";
    const std::string socketPath = base + ".sock";

    // The lock belongs to the open file, so a child that inherited the descriptor could keep it
    // held after this process ends; O_CLOEXEC prevents that across exec.
    Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) {
        probe.errorText = systemError(lockPath).what();
        return probe;
    }

    const std::string message = activationMessage(title);
    // Set once, so retries share the same second instead of each starting a new one.
    const auto deadline = Clock::now() + kHandOverBound;
    for (;;) {
        // Tried again on each pass: if the holder ends while we wait, this copy becomes the first.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // The marker is ours until the process ends: the descriptor is
            // deliberately never closed (and not inherited by children).
            lock.release();
            probe.state = InstanceProbe::State::First;
            // A failure here leaves the state at First: the copy still runs as the marker's
            // holder, only without a channel.
            probe.channelFd = listenOn(socketPath);
            if (probe.channelFd < 0)
                probe.errorText = systemError(socketPath).what();
            return probe;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            probe.errorText = systemError(lockPath).what();
            return probe;
        }
        if (tryHandOver(socketPath, message, deadline)) {
            probe.state = InstanceProbe::State::HandedOver;
            return probe;
        }
        // Checked after the attempt, so at least one hand-over is tried.
        if (Clock::now() >= deadline) {
            probe.state = InstanceProbe::State::Unanswered;
            return probe;
        }
        // The holder may have the lock but not be listening yet. connect() then fails at once, and
        // without a pause the loop would spin.
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace voltrane
