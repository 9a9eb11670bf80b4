// One running copy per user: an advisory lock that the kernel lets go of when its holder ends, however it
// ends, so neither a crash nor a process that later gets the same PID keeps the next start out.
#pragma once
#include <string>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    // Closing the descriptor lets the lock go.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting, to take the lock on `name` in LockFolder(). 0 when taken; EWOULDBLOCK
    // when another process holds it; else an errno value, and nothing is held (no folder to put it in,
    // or something other than a regular file of this user in its place).
    int Take(const std::string& name);
    bool Held() const { return mFd >= 0; }

    // $XDG_RUNTIME_DIR/corvane-control-deck when that can be made a folder of this user that no one else
    // may enter; else StateDir(), created; empty when there is neither.
    static std::string LockFolder();

private:
    int mFd = -1;
};

} // namespace platform
