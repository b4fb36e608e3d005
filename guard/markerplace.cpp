#include "guard/markerplace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace voltrane::guard {

namespace {

std::string absoluteEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string homeDirectory()
{
    std::string home = absoluteEnv("HOME");
    if (home.empty())
        if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            home = pw->pw_dir;
    return home;
}

std::string cachePlace()
{
    std::string base = absoluteEnv("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = homeDirectory();
        if (home.empty())
            return {};
        base = home + "/.cache";
    }
    return base + "/voltrane";
}

std::string tmpPlace()
{
    std::string tmp = absoluteEnv("TMPDIR");
    return (tmp.empty() ? std::string("/tmp") : tmp) + "/voltrane-" + std::to_string(::getuid());
}

// Creates dir (and, for the cache place, its parent) private, or accepts it
// when it already is a directory of ours; closes it to others if it was open.
// Nothing reached through a symlink, nothing owned by someone else.
bool makePrivate(const std::string &dir, bool withParent, std::string &problem)
{
    if (withParent) {
        const std::string parent = dir.substr(0, dir.rfind('/'));
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = parent + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = dir + ": " + std::strerror(errno);
        return false;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        problem = dir + " is taken by someone else";
    return ok;
}

bool fits(const std::string &dir, std::size_t longestName)
{
    return dir.size() + 1 + longestName < sizeof(sockaddr_un::sun_path);
}

}  // namespace

bool isPrivateDirectory(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

MarkerPlace findMarkerPlace(std::size_t longestName)
{
    MarkerPlace place;
    const std::string cache = cachePlace();
    const std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty() && isPrivateDirectory(runtime) && fits(runtime, longestName)) {
        place.dir = runtime;
        // The cache or temporary place, when provideRuntimeDirectory() gave
        // it: ours to make again, as when found here below.
        place.sharedByHosts = runtime == cache;
        place.madeByUs = runtime == cache || runtime == tmpPlace();
        return place;
    }
    std::string problems;
    if (!cache.empty() && fits(cache, longestName)) {
        if (makePrivate(cache, true, place.problem)) {
            place.dir = cache;
            place.sharedByHosts = true;
            place.madeByUs = true;
            return place;
        }
        problems = place.problem + "; ";
    }
    const std::string tmp = tmpPlace();
    if (fits(tmp, longestName)) {
        if (makePrivate(tmp, false, place.problem)) {
            place.dir = tmp;
            place.madeByUs = true;
            return place;
        }
        problems += place.problem;
    } else {
        problems += tmp + ": too long a path for a socket";
    }
    place.problem = "no private folder for the single-copy marker (" + problems + ")";
    return place;
}

bool remakeMarkerPlace(const std::string &dir)
{
    std::string problem;
    return isPrivateDirectory(dir) || (dir == cachePlace() && makePrivate(dir, true, problem)) ||
           (dir == tmpPlace() && makePrivate(dir, false, problem));
}

void provideRuntimeDirectory()
{
    // Only a value Qt would act on by creating a directory, or one it cannot
    // use at all, is replaced: unset, relative, missing, not a directory, or
    // someone else's. (A directory of ours with loose permission bits, or a
    // symlink to one, Qt passes over with a warning, but programs we start
    // may need what is in it.)
    const char *given = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (given && given[0] == '/' && ::stat(given, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return;
    // A compositor named relative to the old directory keeps its place.
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && wayland[0] != '/' && given && given[0] == '/')
        ::setenv("WAYLAND_DISPLAY", (std::string(given) + '/' + wayland).c_str(), 1);
    const MarkerPlace place = findMarkerPlace(0);
    if (!place.dir.empty()) {
        ::setenv("XDG_RUNTIME_DIR", place.dir.c_str(), 1);
        return;
    }
    // Qt's own fallback: QDir::tempPath() + "/runtime-" + the user's name.
    std::string tmp = absoluteEnv("TMPDIR");
    while (tmp.size() > 1 && tmp.back() == '/')
        tmp.pop_back();
    const passwd *pw = ::getpwuid(::getuid());
    const std::string user = pw && pw->pw_name ? pw->pw_name : std::to_string(::getuid());
    ::setenv("XDG_RUNTIME_DIR", ((tmp.empty() ? std::string("/tmp") : tmp) + "/runtime-" + user).c_str(), 1);
}

}  // namespace voltrane::guard
