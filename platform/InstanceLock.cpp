#include "platform/InstanceLock.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kLockMode = 0600;
// open(2) of a folder for reading needs its read bit; without one for group and others, only its owner
// and root can hold a lock on it.
constexpr mode_t kOthersRead = 0044;

// What was in the lock file's place, in words; the system's own text for anything else.
std::string Reason(int error)
{
    switch (error) {
    case ELOOP:
        return "a symbolic link is in its place";
    case EISDIR:
        return "a folder is in its place";
    case EINVAL:
        return "no regular file of this user's is in its place";
    default:
        return std::strerror(error);
    }
}

} // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

void InstanceLock::Release()
{
    for (int fd : mFds)
        ::close(fd);
    mFds.clear();
}

int InstanceLock::Record(const std::string& place, int fd, int error, const std::string& reason)
{
    if (error == 0)
        mFds.push_back(fd);
    else if (fd >= 0)
        ::close(fd);
    mAttempts.push_back({place, error, error == 0 ? std::string() : reason.empty() ? Reason(error) : reason});
    return error;
}

int InstanceLock::TakeFolder(const std::string& folder, bool holdsFile)
{
    // Reading is all flock(2) needs; nothing in the folder, nor the folder itself, is changed. A link to the
    // folder is followed: every launch that meets the folder, through the link or not, locks the same one.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    int error = fd < 0 ? errno : 0;
    struct stat info {};
    if (error == 0 && ::fstat(fd, &info) != 0)
        error = errno;
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EAGAIN ? EWOULDBLOCK : errno;
    // Anyone who may open the folder may lock it; only its owner and root can where no one else may read it.
    // So on this user's own folder that others may open, a lock there may be anyone's, and a launch that
    // holds the lock file, which only a copy could keep from it, is not kept out by it.
    const bool othersMayHoldIt = info.st_uid == ::geteuid() && (info.st_mode & kOthersRead) != 0;
    if (error == EWOULDBLOCK && holdsFile && othersMayHoldIt) {
        Record(folder, fd, error, "locked, but other users may open it, so not by another copy for certain");
        return 0;
    }
    return Record(folder, fd, error, std::string());
}

int InstanceLock::TakeIn(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name;
    // Close-on-exec: a program started from here (the updater) must not carry the lock on after we end.
    // Non-blocking and no links, so a FIFO or a planted link in its place cannot hold the start.
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int fd = ::open(path.c_str(), kFlags | O_CREAT, kLockMode);
    int error = fd < 0 ? errno : 0;
    struct stat info {};
    if (error == 0 && ::fstat(fd, &info) != 0)
        error = errno;
    if (error == 0 && (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()))
        error = EINVAL;
    // flock(2): the lock belongs to the open file description and goes when its last descriptor closes,
    // which the kernel does for a process however it ends. The file is never removed: a later start could
    // then lock a new file while an older copy still holds the old one.
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error == EAGAIN)
        error = EWOULDBLOCK;
    return Record(path, fd, error, std::string());
}

int InstanceLock::Take(const std::string& name)
{
    if (Held())
        return 0;
    mAttempts.clear();
    int error = 0;
    const std::string config = ConfigDir();
    if (config.empty()) {
        error = Record("$XDG_CONFIG_HOME", -1, ENOENT, "there is no folder to put it in");
    } else {
        // A folder that cannot be made fails the opens below, which say why.
        MakeDirs(config);
        // The file first, and the folder only where the file let this launch on: of two launches started
        // at once, the one kept out by the file never holds the folder, not even for a moment. A copy that
        // can use the lock file holds it, and the folder too; a copy that cannot holds the folder alone. So
        // the folder keeps out every launch that cannot use the file, whatever lies in its place, and one
        // that can is kept out by the file.
        error = TakeIn(config, name);
        if (error != EWOULDBLOCK && TakeFolder(config, error == 0) == EWOULDBLOCK)
            error = EWOULDBLOCK;
    }
    // A copy that took its lock in the runtime folder alone (its configuration folder could not be locked
    // then) is found there.
    if (error != EWOULDBLOCK) {
        const std::string runtime = RuntimeDir();
        const char* named = std::getenv("XDG_RUNTIME_DIR");
        if (runtime.empty())
            error = Record("$XDG_RUNTIME_DIR", -1, ENOENT,
                           named && named[0] == '/' ? "not root's alone" : "not set to an absolute path");
        else if (!MakePrivateFolder(runtime))
            error = Record(runtime, -1, EACCES, "not a folder of this user's that no one else may enter");
        else
            error = TakeIn(runtime, name);
    }
    if (error == EWOULDBLOCK) {
        Release();
        return EWOULDBLOCK;
    }
    return Held() ? 0 : error;
}

} // namespace platform
