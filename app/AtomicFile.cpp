/*
 * Holds one replacement at a time in mFd and mTempPath: Create fills both, Commit writes and
 * renames, and Discard clears up after a failure, before a new Create and on destruction. A second
 * Commit without a new Create fails, because mFd is -1 by then.
 */
#include "app/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTempSuffix = ".XXXXXX";
constexpr mode_t kNewFileMode = 0666;

// What fopen would give a new file: the caller's umask applied.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    return kNewFileMode & ~mask;
}

} // namespace

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Create(const std::string& path)
{
    Discard();
    mPath = path;
    std::string temp = path + kTempSuffix;
    mFd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (mFd < 0)
        return false;
    // Recorded only now that the file exists, so that Discard never unlinks a name that was not
    // created.
    mTempPath = temp;
    // An existing file keeps its permissions; a new one gets the usual ones rather than mkstemp's 0600.
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (::fchmod(mFd, mode) != 0) {
        Discard();
        return false;
    }
    return true;
}

bool AtomicFile::Commit(std::span<const uint8_t> bytes)
{
    if (mFd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(mFd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Discard();
            return false;
        }
        done += static_cast<size_t>(written);
    }
    // Flushed before the rename, so that the target's name does not come to stand for content
    // still unwritten.
    const bool synced = ::fsync(mFd) == 0;
    const bool closed = ::close(mFd) == 0;
    // Cleared before any Discard, which would otherwise close the descriptor a second time.
    mFd = -1;
    if (!synced || !closed || std::rename(mTempPath.c_str(), mPath.c_str()) != 0) {
        Discard();
        return false;
    }
    mTempPath.clear();
    return true;
}

void AtomicFile::Discard()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    if (!mTempPath.empty())
        ::unlink(mTempPath.c_str());
    mTempPath.clear();
}
