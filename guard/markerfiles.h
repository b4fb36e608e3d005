#pragma once

// The two files of the POSIX single-copy marker, as the guard
// (instanceguard_posix.cpp) sets them up at start and the MarkerKeeper
// (markerkeeper.h) keeps them for the copy's whole life: the lock file, whose
// exclusive flock() names the copy holding the marker, and the socket beside
// it, on which that copy takes hand-overs. Both live in a private folder
// (markerplace.h), so whatever is found there was put there by the user, by
// a cleaner, by a copy of ours, or by another user while the folder was once
// open to others.

#include <string>

#include <sys/un.h>

namespace voltrane::guard {

// The address of a Unix socket at path; false when the path is too long for
// one.
bool socketAddress(const std::string &path, sockaddr_un &addr);

// Opens the lock file, creating it if need be. One that another user owns
// is not ours to lock: it is replaced by a file of ours. -1 with errno set
// when that fails; foreign then tells whether the file was another user's.
int openLockFile(const std::string &path, bool *foreign = nullptr);

// Whether fd is still the file at path: a cleaner may have deleted it, and a
// lock on a deleted file guards nothing.
bool isFileAt(int fd, const std::string &path);

// Where a socket file is: its device and inode, never 0 for a real file.
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    bool known() const { return inode != 0; }
    bool operator==(const FileIdentity &o) const { return device == o.device && inode == o.inode; }
};

// The socket file at path, if there is one.
FileIdentity socketAt(const std::string &path);

// Whether a copy of ours listens at path: a socket file of our user that
// accepts a connection (or whose queue is full) from a process of our user.
bool ownCopyListensAt(const std::string &path);

// Opens a listening socket and puts it at path in one step: bound under a
// temporary name beside it, then renamed over whatever is there. Nothing is
// ever unlinked at path; the caller has made sure that no copy of ours
// listens there. -1 with errno set on failure; where the socket file is
// then.
int listenAt(const std::string &path, FileIdentity &where);

}  // namespace voltrane::guard
