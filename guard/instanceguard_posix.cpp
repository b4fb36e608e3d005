#include "guard/instanceguard.h"

#include "guard/display.h"
#include "guard/handoverprotocol.h"
#include "guard/markerfiles.h"
#include "guard/markerplace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace voltrane::guard {

namespace {

// How long a second copy keeps trying to reach the first one.
constexpr std::int64_t kHandOverMs = 1000;
constexpr auto kRetryPause = std::chrono::milliseconds(10);

std::string systemErrorText(const std::string &what)
{
    return std::system_error(errno, std::generic_category(), what).what();
}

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

// Milliseconds left until deadline, for poll(); 0 once it has passed.
int msLeft(std::int64_t deadline)
{
    const std::int64_t left = deadline - monotonicMilliseconds();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until deadline.
bool waitFor(int fd, short events, std::int64_t deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

enum class HandOver {
    Answered,    // the first copy took over
    NoListener,  // nobody listens on the socket
    NoAnswer,    // somebody listens (or the queue is full) but no answer came in time
};

// One attempt to hand over. Never blocks past deadline: connect, send and
// receive all run on a non-blocking socket.
HandOver tryHandOver(const std::string &path, const std::string &message, std::int64_t deadline)
{
    sockaddr_un addr;
    if (!socketAddress(path, addr))
        return HandOver::NoListener;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return HandOver::NoAnswer;
    if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (errno == EAGAIN)
            return HandOver::NoAnswer;  // its queue is full: a copy that is stopped or busy
        if (errno != EINPROGRESS && errno != EINTR)
            return HandOver::NoListener;  // no socket, or a stale one
        int error = 0;
        socklen_t len = sizeof error;
        if (!waitFor(fd.get(), POLLOUT, deadline) ||
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
            return HandOver::NoAnswer;
    }
    if (!peerIsSameUser(fd.get()))
        return HandOver::NoListener;  // not a copy of ours

    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && waitFor(fd.get(), POLLOUT, deadline))
            continue;
        else
            return HandOver::NoAnswer;
    }

    std::string answer;
    while (answer.size() < sizeof kAnswer - 1) {
        char buf[8];
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n > 0) {
            answer.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return HandOver::NoAnswer;  // it closed on us: it will not take over
        if (errno == EAGAIN && !waitFor(fd.get(), POLLIN, deadline)) {
            // One last look: the answer may have come just as time ran out.
            const ssize_t last = ::recv(fd.get(), buf, sizeof buf, 0);
            if (last <= 0)
                return HandOver::NoAnswer;
            answer.append(buf, static_cast<std::size_t>(last));
        }
    }
    return answer.compare(0, sizeof kAnswer - 1, kAnswer) == 0 ? HandOver::Answered : HandOver::NoAnswer;
}

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return fileSafe(name);
}

}  // namespace

InstanceProbe FindRunningInstance(const char *title, const char *markerName)
{
    return FindRunningInstance(title, markerName, resolveDisplay());
}

InstanceProbe FindRunningInstance(const char *title, const char *markerName, const Display &display)
{
    InstanceProbe probe;
    if (!display.shared) {
        probe.state = InstanceProbe::State::Unguarded;  // nothing shown, nothing to share
        return probe;
    }
    const std::int64_t deadline = monotonicMilliseconds() + kHandOverMs;

    std::string name = std::string(markerName) + '-' + display.key;
    const std::string host = '-' + hostName();
    const MarkerPlace place = findMarkerPlace(name.size() + host.size() + 5);
    if (place.dir.empty()) {
        probe.state = InstanceProbe::State::Unguarded;
        probe.errorText = place.problem;
        return probe;
    }
    if (place.sharedByHosts)
        name += host;
    const std::string lockPath = place.dir + '/' + name + ".lock";
    const std::string socketPath = place.dir + '/' + name + ".sock";
    const std::string message = activationMessage(title, deadline, startupToken(display.platform));
    // What a copy that goes on running keeps for the rest of its life.
    const auto keep = [&](int lockFd) {
        probe.marker.lockPath = lockPath;
        probe.marker.socketPath = socketPath;
        probe.marker.placeMadeByUs = place.madeByUs;
        probe.marker.lockFd = lockFd;
    };

    Fd lock;
    for (int replaced = 0;;) {
        if (lock.get() < 0) {
            bool foreign = false;
            lock.reset(openLockFile(lockPath, &foreign));
            if (lock.get() < 0) {
                if (!foreign) {
                    probe.errorText = systemErrorText(lockPath);
                    return probe;
                }
                // Another user's file that cannot be replaced: no marker of
                // ours can be set, and the start says so.
                probe.state = InstanceProbe::State::Unguarded;
                probe.errorText = lockPath + " belongs to another user and cannot be replaced (" +
                                  std::strerror(errno) + ')';
                return probe;
            }
        }
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            if (!isFileAt(lock.get(), lockPath)) {
                // Deleted or replaced meanwhile: lock what is there now.
                if (++replaced > 100) {
                    errno = ESTALE;
                    probe.errorText = systemErrorText(lockPath);
                    return probe;
                }
                lock.reset();
                continue;
            }
            // A copy whose lock file was deleted may still be listening: it is
            // the running copy, and its socket must stay.
            const HandOver other = tryHandOver(socketPath, message, deadline);
            if (other == HandOver::Answered) {
                probe.state = InstanceProbe::State::HandedOver;
                return probe;
            }
            // The marker is ours until the process ends: the descriptor is
            // kept (and not inherited by children).
            keep(lock.release());
            if (other == HandOver::NoAnswer) {
                probe.state = InstanceProbe::State::Unanswered;
                return probe;
            }
            probe.state = InstanceProbe::State::First;
            FileIdentity where;
            probe.channelFd = listenAt(socketPath, where);
            if (probe.channelFd < 0)
                probe.errorText = systemErrorText(socketPath);
            probe.marker.socketDevice = where.device;
            probe.marker.socketInode = where.inode;
            return probe;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            probe.errorText = systemErrorText(lockPath);
            return probe;
        }
        if (tryHandOver(socketPath, message, deadline) == HandOver::Answered) {
            probe.state = InstanceProbe::State::HandedOver;
            return probe;
        }
        if (monotonicMilliseconds() >= deadline) {
            // The marker's holder does not answer: we start on our own, and
            // take the marker over once it is free.
            keep(-1);
            probe.state = InstanceProbe::State::Unanswered;
            return probe;
        }
        std::this_thread::sleep_for(kRetryPause);
        // The copy holding it may have ended, or its file been replaced.
        if (!isFileAt(lock.get(), lockPath))
            lock.reset();
    }
}

}  // namespace voltrane::guard
