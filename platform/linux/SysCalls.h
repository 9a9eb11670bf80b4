// The system calls the Linux backend makes on device nodes, behind an interface so that tests can
// serve them from a fake character device. Calls follow the C library: -1 with errno on failure.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::linux_backend {

class SysCalls {
public:
    virtual ~SysCalls() = default;

    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // The FireWire character devices present now ("/dev/fw0", ...), in numeric order.
    virtual std::vector<std::string> FireWireNodes() = 0;
};

// The real calls.
SysCalls& RealSysCalls();

} // namespace platform::linux_backend
