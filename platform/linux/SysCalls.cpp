/*
 * Passes device calls straight to the kernel and lists FireWire nodes by scanning the device
 * folder. Ioctl and Read hide interruption by signals, while Poll turns it into a zero result. The
 * object behind RealSysCalls has no fields, so callers share nothing but the descriptors
 * themselves.
 */
#include "platform/linux/SysCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::linux_backend {

namespace {

constexpr const char* kDevFolder = "/dev";
constexpr const char* kNodePrefix = "fw";

// "fw12" -> 12; -1 for anything else.
long NodeNumber(const char* name)
{
    const size_t prefix = std::strlen(kNodePrefix);
    // A bare "fw" is refused here; the loop below would otherwise return 0 for it, as for "fw0".
    if (std::strncmp(name, kNodePrefix, prefix) != 0 || name[prefix] == '\0')
        return -1;
    long number = 0;
    for (const char* c = name + prefix; *c; ++c) {
        // The bound is tested before multiplying, so the result is at most 100000 * 10 + 9 =
        // 1000009 and cannot overflow.
        if (*c < '0' || *c > '9' || number > 100000)
            return -1;
        number = number * 10 + (*c - '0');
    }
    return number;
}

class Real final : public SysCalls {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    // Not retried on EINTR: Linux has already released the descriptor, and another thread may have
    // been given its number.
    int Close(int fd) override { return ::close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        int result = 0;
        do {
            result = ::ioctl(fd, request, argument);
        } while (result < 0 && errno == EINTR);
        return result;
    }
    ssize_t Read(int fd, void* buffer, size_t size) override
    {
        ssize_t result = 0;
        do {
            result = ::read(fd, buffer, size);
        } while (result < 0 && errno == EINTR);
        return result;
    }
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override
    {
        // An interrupted wait reports nothing ready; the caller checks its deadline and waits again.
        const int result = ::poll(fds, count, timeoutMs);
        return result < 0 && errno == EINTR ? 0 : result;
    }
    std::vector<std::string> FireWireNodes() override
    {
        std::vector<std::pair<long, std::string>> found;
        // If the folder cannot be opened, the list is empty and no error is reported.
        if (DIR* dir = ::opendir(kDevFolder)) {
            while (const dirent* entry = ::readdir(dir)) {
                const long number = NodeNumber(entry->d_name);
                if (number >= 0)
                    found.emplace_back(number, std::string(kDevFolder) + "/" + entry->d_name);
            }
            ::closedir(dir);
        }
        // Pairs compare by number first, so fw2 precedes fw10, which text order would reverse.
        std::sort(found.begin(), found.end());
        std::vector<std::string> nodes;
        for (auto& [number, path] : found)
            nodes.push_back(std::move(path));
        return nodes;
    }
};

} // namespace

SysCalls& RealSysCalls()
{
    static Real calls;
    return calls;
}

} // namespace platform::linux_backend
