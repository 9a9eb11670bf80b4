/*
 * Reads, checks and appends to files by path, returning 0 or an errno value. Reading and appending
 * open the path first and then check the type on the open descriptor, so the file checked is the
 * file used even if the path comes to name another one meanwhile. Both public read functions share
 * one helper and differ in whether a file over the limit is cut short or refused.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int ErrorForType(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// Loops because read may return less than asked: for 10 bytes it may give 6, then 4. End of file
// before `count` means the file shrank, hence EIO; `bytes` then still has its full length, with
// zeros where nothing was read.
int ReadAll(int fd, size_t count, std::vector<uint8_t>* bytes)
{
    bytes->assign(count, 0);
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes->data() + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return EIO;
        done += static_cast<size_t>(got);
    }
    return 0;
}

// With `whole`, a file longer than `maxBytes` is EFBIG before anything is read.
int Read(const std::string& path, size_t maxBytes, bool whole, std::vector<uint8_t>* bytes, uint64_t* size,
         FileIdentity* identity)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? ErrorForType(info.st_mode) : errno;
    if (error == 0) {
        *size = static_cast<uint64_t>(info.st_size);
        if (identity)
            *identity = FileIdentity::Of(info);
        // For a file of 5000 bytes and a limit of 4096, `whole` gives EFBIG and leaves `bytes`
        // untouched; otherwise 4096 bytes are read and `*size` still says 5000.
        if (whole && *size > maxBytes)
            error = EFBIG;
        else
            error = ReadAll(fd, static_cast<size_t>(std::min<uint64_t>(*size, maxBytes)), bytes);
    }
    ::close(fd);
    return error;
}

} // namespace

int ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes, uint64_t* size,
                    FileIdentity* identity)
{
    return Read(path, maxBytes, false, bytes, size, identity);
}

int ReadWholeRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes)
{
    uint64_t size = 0;
    return Read(path, maxBytes, true, bytes, &size, nullptr);
}

int CheckRegularFile(const std::string& path, uint64_t maxBytes)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    if (const int error = ErrorForType(info.st_mode); error != 0)
        return error;
    // A file of exactly `maxBytes` passes.
    return static_cast<uint64_t>(info.st_size) > maxBytes ? EFBIG : 0;
}

int AppendToRegularFile(const std::string& path, const char* text, size_t length)
{
    constexpr mode_t kNewFileMode = 0666;
    // fifo(7): a non-blocking open for writing fails with ENXIO when no one reads, instead of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          kNewFileMode);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? ErrorForType(info.st_mode) : errno;
    // Skipped when the type check failed. With a `length` of 0 nothing is written, but a missing
    // file has still been created.
    for (size_t done = 0; error == 0 && done < length;) {
        const ssize_t wrote = ::write(fd, text + done, length - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as an error, so the loop cannot spin without progress.
        if (wrote <= 0)
            error = wrote < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(wrote);
    }
    // Close can report a write error that came late; an earlier error takes precedence.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace platform
