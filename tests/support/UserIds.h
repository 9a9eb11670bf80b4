// Running test code as another user than the test's own: for good in a process of its own, or for file
// access alone on one thread.
#pragma once
#include <grp.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// The user of no rights of their own that tests running as root stand other users in for.
constexpr uid_t kNobodyId = 65534;

// Makes the calling process `uid` for good, its groups dropped: no right of root's is left to it. For a
// forked child; false when the process may not change its ids.
inline bool BecomeUser(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// Root passes every permission check (capabilities(7), CAP_DAC_OVERRIDE), so where the kernel itself must
// refuse, the calling thread alone works on files as nobody while this lives: the file-system user and
// group ids are the thread's own (setfsuid(2), setfsgid(2), made through the system calls, which act on
// the calling thread), and a file-system user id other than 0 takes those capabilities from the thread
// until it is 0 again. Anyone but root, or without `needed`, stays as they are.
class AsNobodyOnThisThread {
public:
    explicit AsNobodyOnThisThread(bool needed) : mActive(needed && ::geteuid() == 0)
    {
        if (mActive) {
            ::syscall(SYS_setfsgid, kNobodyId);
            ::syscall(SYS_setfsuid, kNobodyId);
        }
    }
    ~AsNobodyOnThisThread()
    {
        if (mActive) {
            ::syscall(SYS_setfsuid, 0);
            ::syscall(SYS_setfsgid, 0);
        }
    }
    AsNobodyOnThisThread(const AsNobodyOnThisThread&) = delete;
    AsNobodyOnThisThread& operator=(const AsNobodyOnThisThread&) = delete;

    bool Active() const { return mActive; }

private:
    bool mActive;
};
