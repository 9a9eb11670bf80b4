#include "platform/InstanceLock.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kAppFolder = "corvane-control-deck";
constexpr mode_t kLockMode = 0600;

} // namespace

InstanceLock::~InstanceLock()
{
    if (mFd >= 0)
        ::close(mFd);
}

std::string InstanceLock::LockFolder()
{
    // XDG: a relative value is invalid and must be ignored.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/" + kAppFolder;
        if (MakePrivateFolder(folder))
            return folder;
    }
    const std::string state = StateDir();
    return MakeDirs(state) ? state : std::string();
}

int InstanceLock::Take(const std::string& name)
{
    if (mFd >= 0)
        return 0;
    const std::string folder = LockFolder();
    if (folder.empty())
        return ENOENT;
    const std::string path = folder + "/" + name;
    // Close-on-exec: a program started from here (the updater) must not carry the lock on after we end.
    // Non-blocking and no links, so a FIFO or a planted link in its place cannot hold the start.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, kLockMode);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (error == 0 && (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()))
        error = EINVAL;
    // flock(2): the lock belongs to the open file description and goes when its last descriptor closes,
    // which the kernel does for a process however it ends. The file is never removed: a later start could
    // then lock a new file while an older copy still holds the old one.
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    mFd = fd;
    return 0;
}

} // namespace platform
