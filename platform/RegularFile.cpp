#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

} // namespace

int ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes, uint64_t* size)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (error == 0) {
        *size = static_cast<uint64_t>(info.st_size);
        error = ReadAll(fd, static_cast<size_t>(std::min<uint64_t>(*size, maxBytes)), bytes);
    }
    ::close(fd);
    return error;
}

} // namespace platform
