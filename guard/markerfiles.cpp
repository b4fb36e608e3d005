#include "guard/markerfiles.h"

#include "guard/handoverprotocol.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace voltrane::guard {

bool socketAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int openLockFile(const std::string &path, bool *foreign)
{
    if (foreign)
        *foreign = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat st;
        if (fd >= 0) {
            if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid())
                return fd;
            ::close(fd);
        } else {
            const int error = errno;
            if (::lstat(path.c_str(), &st) != 0 || st.st_uid == ::getuid()) {
                errno = error;  // ours, or nothing there: the reason stands
                return -1;
            }
        }
        // Another user's (opened as root, or refused): the folder is ours, so
        // the name is ours to give to a file of ours.
        if (foreign)
            *foreign = true;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool isFileAt(int fd, const std::string &path)
{
    struct stat held, there;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

FileIdentity socketAt(const std::string &path)
{
    struct stat st;
    FileIdentity id;
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

bool ownCopyListensAt(const std::string &path)
{
    struct stat st;
    sockaddr_un addr;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid() ||
        !socketAddress(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;  // cannot tell: leave it be
    bool listens = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        listens = peerIsSameUser(fd);
    else
        listens = errno == EAGAIN || errno == EINPROGRESS;  // its queue is full: a stopped or busy copy
    ::close(fd);
    return listens;
}

int listenAt(const std::string &path, FileIdentity &where)
{
    // Beside it, no longer than the marker's own name (so that it fits in a
    // socket address wherever the marker does), and this process's alone.
    const std::string temporary = path.substr(0, path.rfind('/') + 1) + ".v" + std::to_string(::getpid());
    sockaddr_un addr;
    if (!socketAddress(temporary, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    ::unlink(temporary.c_str());  // left by an earlier process of this number
    const mode_t oldMask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::umask(oldMask);
    if (bound == 0) {
        where = socketAt(temporary);
        if (::listen(fd, 16) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0)
            return fd;
    }
    const int error = errno;
    if (bound == 0)
        ::unlink(temporary.c_str());
    ::close(fd);
    where = FileIdentity();
    errno = error;
    return -1;
}

}  // namespace voltrane::guard
