#include "guard/markerkeeper.h"

#include "guard/activationserver.h"
#include "guard/markerplace.h"

#include <QTimer>

#include <sys/file.h>
#include <unistd.h>

namespace voltrane::guard {

MarkerKeeper::MarkerKeeper(const InstanceProbe &probe, ActivationServer &server, QObject *parent)
    : QObject(parent),
      lockPath_(probe.marker.lockPath),
      socketPath_(probe.marker.socketPath),
      dir_(lockPath_.substr(0, lockPath_.rfind('/'))),
      placeMadeByUs_(probe.marker.placeMadeByUs),
      lockFd_(probe.marker.lockFd),
      server_(server)
{
    if (probe.channelFd >= 0) {
        socket_.device = probe.marker.socketDevice;
        socket_.inode = probe.marker.socketInode;
    }
}

MarkerKeeper::~MarkerKeeper()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

void MarkerKeeper::start()
{
    if (!hasMarker() || timer_)
        return;
    timer_ = new QTimer(this);
    timer_->setInterval(kCheckIntervalMs);
    connect(timer_, &QTimer::timeout, this, &MarkerKeeper::check);
    timer_->start();
}

bool MarkerKeeper::check()
{
    if (!hasMarker())
        return false;

    // The lock: ours while the file at its path is the one we hold locked.
    if (lockFd_ < 0 || !isFileAt(lockFd_, lockPath_)) {
        if (lockFd_ >= 0) {
            ::close(lockFd_);  // a lock on a file no longer there guards nothing
            lockFd_ = -1;
        }
        if (placeMadeByUs_)
            remakeMarkerPlace(dir_);
        const int fd = openLockFile(lockPath_);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isFileAt(fd, lockPath_))
            lockFd_ = fd;
        else if (fd >= 0)
            ::close(fd);  // another copy holds the marker: its turn to serve
    }
    if (lockFd_ < 0)
        return false;

    // The socket: ours while the file at its path is the one we listen at.
    if (server_.isListening() && socket_.known() && socketAt(socketPath_) == socket_)
        return true;
    if (ownCopyListensAt(socketPath_))
        return false;  // a copy of ours answers there (one that lost the lock to us)
    FileIdentity where;
    const int fd = listenAt(socketPath_, where);
    if (fd < 0)
        return false;  // tried again at the next look
    socket_ = where;
    server_.listenOn(fd);
    return true;
}

}  // namespace voltrane::guard
