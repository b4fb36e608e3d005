#pragma once

#include "guard/instanceguard.h"
#include "guard/markerfiles.h"

#include <QObject>

#include <string>

class QTimer;

namespace voltrane::guard {

class ActivationServer;

// Keeps the POSIX single-copy marker (instanceguard.h) for the rest of a
// copy's life, with one cheap look every kCheckIntervalMs: a few stat() calls
// while all is well, started after the window's first paint.
//
// - The copy holding the lock puts back what was taken from under it: a lock
//   file deleted or replaced is locked again at its path, and a socket
//   deleted or replaced (by anything that is not a copy of ours listening
//   there) is opened again — bound under a temporary name and renamed into
//   place, so that a later start always finds either the old socket or the
//   new one. A socket at which a copy of ours listens is never touched: that
//   copy answers hand-overs.
// - A copy without the lock (it started on its own, its holder having not
//   answered; or another copy took the lock while its file was gone) tries
//   for it at every look, and once it has it, serves hand-overs in turn.
// - The folder itself, if a cleaner took it, is made again when it is one
//   of ours to make (markerplace.h).
class MarkerKeeper : public QObject {
    Q_OBJECT

public:
    // Takes over the probe's marker (its lock descriptor and socket file);
    // the server listens on the marker's socket whenever this copy has one.
    MarkerKeeper(const InstanceProbe &probe, ActivationServer &server, QObject *parent = nullptr);
    ~MarkerKeeper() override;

    static constexpr int kCheckIntervalMs = 500;

    // Starts the periodic looks. Nothing is looked at before.
    void start();

    // One look, putting back what is missing. Returns whether this copy
    // holds the whole marker now: the lock at its path and the socket there.
    bool check();

    bool holdsLock() const { return lockFd_ >= 0; }

private:
    bool hasMarker() const { return !lockPath_.empty(); }

    std::string lockPath_, socketPath_, dir_;
    bool placeMadeByUs_;
    int lockFd_;
    FileIdentity socket_;  // the socket file the server listens at
    ActivationServer &server_;
    QTimer *timer_ = nullptr;
};

}  // namespace voltrane::guard
