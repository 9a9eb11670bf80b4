// One running copy per user: an advisory lock that the kernel lets go of when its holder ends, however it
// ends, so neither a crash nor a process that later gets the same PID keeps the next start out.
//
// The lock lies beside what it guards: in the configuration folder, which holds the defaults files that two
// copies would overwrite in turn, whatever $XDG_RUNTIME_DIR a launch has (su, remote sessions and some
// launchers unset or change it). The runtime folder, which holds the socket a running copy listens on, is
// locked as well, and stands in for the configuration folder when that cannot be locked.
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

    // One place the lock was tried: the lock file's path (or the folder, or variable, that gave none) and
    // 0, EWOULDBLOCK or the errno value of why it could not be taken there; `reason` says it in words.
    struct Attempt {
        std::string place;
        int error = 0;
        std::string reason;
    };

    // Tries once, without waiting, to take the lock on `name` in ConfigDir(), then in
    // $XDG_RUNTIME_DIR/corvane-control-deck (a folder of this user's that no one else may enter).
    // EWOULDBLOCK when another process holds it in either place: nothing is held then. 0 when it is held in
    // at least one place and held by no one else in the other. Else the errno value of the last place
    // tried, and nothing is held: nowhere could tell whether another copy runs. Attempts() says why.
    int Take(const std::string& name);
    bool Held() const { return !mFds.empty(); }
    const std::vector<Attempt>& Attempts() const { return mAttempts; }

private:
    // The lock on `name` in `folder`; EWOULDBLOCK, 0 (kept in mFds) or another errno value.
    int TakeIn(const std::string& folder, const std::string& name);
    void Release();

    std::vector<int> mFds;
    std::vector<Attempt> mAttempts;
};

} // namespace platform
