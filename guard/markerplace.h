#pragma once

// Where the single-copy marker of the POSIX guard lives: a folder that only
// this user can enter, so that no other local user can take its place.
//
// In order of preference:
//   1. $XDG_RUNTIME_DIR, when it is a private directory of ours;
//   2. "voltrane" in the user's cache folder ($XDG_CACHE_HOME, else
//      ~/.cache), created private; a home folder may be shared by several
//      machines, so files there carry the machine's name;
//   3. "voltrane-<uid>" in the temporary folder ($TMPDIR, else /tmp),
//      created private.
// A place is passed over when it is not ours, open to others, reached
// through a symlink, cannot be created, or is too deep for a socket address
// to hold the marker's socket. In /tmp another user may have taken the name
// first: a random name would not be found by a later copy, so then there is
// no place at all and the program runs without the guard.

#include <cstddef>
#include <string>

namespace voltrane::guard {

struct MarkerPlace {
    std::string dir;          // empty: no private place
    bool sharedByHosts = false;
    bool madeByUs = false;    // the cache or temporary place, which we may make again
    std::string problem;      // why there is none
};

// longestName: the longest file name to be made in the place; its full path
// must fit in a Unix socket address.
MarkerPlace findMarkerPlace(std::size_t longestName);

// A directory of ours that nobody else can enter, not reached through a symlink.
bool isPrivateDirectory(const std::string &path);

// Makes a place of ours (madeByUs) again after a cleaner took it, under the
// same rules as the first time; true when it is a private directory of ours.
bool remakeMarkerPlace(const std::string &dir);

// Qt creates $XDG_RUNTIME_DIR when it names a missing folder, and makes a
// folder of its own in /tmp, with a warning on stderr, when it is unset,
// relative or not ours. Where the value is unusable so, this gives Qt the
// first private place above instead; when there is none, the folder Qt would
// fall back to, named outright so that Qt does not warn about the variable.
// A folder of ours that is open to others or reached through a symlink stays
// as it is: Qt 6.4 does not mend its permission bits, only warns and keeps
// its own few files in a folder of its own in /tmp, while what lives there
// (a compositor's socket, a sound server's) must stay where the programs we
// start look for it.
void provideRuntimeDirectory();

}  // namespace voltrane::guard
