#include "platform/InstanceLock.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kLockMode = 0600;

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

int InstanceLock::TakeIn(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name;
    // Close-on-exec: a program started from here (the updater) must not carry the lock on after we end.
    // Non-blocking and no links, so a FIFO or a planted link in its place cannot hold the start.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, kLockMode);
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
    if (error == 0)
        mFds.push_back(fd);
    else if (fd >= 0)
        ::close(fd);
    mAttempts.push_back({path, error, error == 0 ? std::string() : Reason(error)});
    return error;
}

int InstanceLock::Take(const std::string& name)
{
    if (Held())
        return 0;
    mAttempts.clear();
    int error = 0;
    const std::string config = ConfigDir();
    if (config.empty()) {
        error = ENOENT;
        mAttempts.push_back({"$XDG_CONFIG_HOME", error, "there is no home folder to put it in"});
    } else {
        // A folder that cannot be made fails the open below, which says why.
        MakeDirs(config);
        error = TakeIn(config, name);
    }
    // A copy that took its lock in the runtime folder alone (its configuration folder could not be locked
    // then) is found there.
    if (error != EWOULDBLOCK) {
        const std::string runtime = RuntimeDir();
        if (runtime.empty()) {
            error = ENOENT;
            mAttempts.push_back({"$XDG_RUNTIME_DIR", error, "not set to an absolute path"});
        } else if (!MakePrivateFolder(runtime)) {
            error = EACCES;
            mAttempts.push_back({runtime, error, "not a folder of this user's that no one else may enter"});
        } else {
            error = TakeIn(runtime, name);
        }
    }
    if (error == EWOULDBLOCK) {
        Release();
        return EWOULDBLOCK;
    }
    return Held() ? 0 : error;
}

} // namespace platform
