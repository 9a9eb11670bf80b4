// One running copy per configuration folder: an advisory lock that the kernel lets go of when its holder
// ends, however it ends, so neither a crash nor a process that later gets the same PID keeps the next
// start out.
//
// The lock lies where the defaults files that two copies would overwrite in turn lie, whatever
// $XDG_RUNTIME_DIR a launch has (su, remote sessions and some launchers unset or change it): on a lock file
// in the configuration folder, then on the folder itself, which every launch that meets it can lock whatever
// lies inside. The runtime folder, which holds the socket a running copy listens on, is locked as well.
#pragma once
#include <string>
#include <vector>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    // Closing the descriptors lets the lock go.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // One place the lock was tried: the folder or lock file's path (or the variable that gave none) and
    // 0, EWOULDBLOCK or the errno value of why it could not be taken there; `reason` says it in words.
    struct Attempt {
        std::string place;
        int error = 0;
        std::string reason;
    };

    // Tries once, without waiting, to take the lock on `name` in ConfigDir(), then on ConfigDir() itself
    // unless the file said another copy holds it, then on `name` in $XDG_RUNTIME_DIR/corvane-control-deck
    // (a folder of this user's that no one else may enter). EWOULDBLOCK when another copy holds it in any
    // of them: nothing is held then. 0 when it is held in at least one place and held by no copy in the
    // others. Else the errno value of the last place tried, and nothing is held: nowhere could tell whether
    // another copy runs. Attempts() says why, in the order tried.
    //
    // Another user who may open the configuration folder could lock it too, so where this launch holds the
    // lock file, a lock found on its own folder that others may read keeps it out no more. The configuration
    // folder's mode is not changed.
    int Take(const std::string& name);
    bool Held() const { return !mFds.empty(); }
    const std::vector<Attempt>& Attempts() const { return mAttempts; }

private:
    // The lock on the folder `folder` itself; EWOULDBLOCK when it keeps this launch out, 0 (kept in mFds,
    // or a lock not taken that keeps out no launch holding the lock file, `holdsFile`) or another errno.
    int TakeFolder(const std::string& folder, bool holdsFile);
    // The lock on `name` in `folder`; EWOULDBLOCK, 0 (kept in mFds) or another errno value.
    int TakeIn(const std::string& folder, const std::string& name);
    // Keeps `fd` locked when `error` is 0, else closes it; records the attempt. Returns `error`.
    int Record(const std::string& place, int fd, int error, const std::string& reason);
    void Release();

    std::vector<int> mFds;
    std::vector<Attempt> mAttempts;
};

} // namespace platform
