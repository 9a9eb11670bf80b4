// One of the project's programs run as its own process, as a user at a terminal runs it: its output
// kept in files, its exit status and its answer to signals read back. The environment is the test's.
#pragma once
#include "tests/support/TestEnvironment.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ChildProgram {
public:
    // `args[0]` is the program's path. Standard input is /dev/null; standard output and error go to the files.
    ChildProgram(std::vector<std::string> args, const std::string& outFile, const std::string& errFile)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The descriptor becomes readable when the process ends, so a wait can be bounded without polling.
        if (mPid > 0)
            mPidFd = static_cast<int>(::syscall(SYS_pidfd_open, mPid, 0));
    }
    // A child still running is killed: a test that failed must not leave windows behind.
    ~ChildProgram()
    {
        if (mPid > 0 && !mEnded) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mPidFd >= 0)
            ::close(mPidFd);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return mPid > 0 && mPidFd >= 0; }
    pid_t Pid() const { return mPid; }
    bool Signal(int signal) const { return mPid > 0 && !mEnded && ::kill(mPid, signal) == 0; }
    // Waits at most `limitMs` for the process to end; true once it has, with its wait status in `status`.
    bool WaitForEnd(int limitMs, int* status)
    {
        if (!mEnded && Started()) {
            pollfd ready{mPidFd, POLLIN, 0};
            if (::poll(&ready, 1, limitMs) == 1 && ::waitpid(mPid, &mStatus, 0) == mPid)
                mEnded = true;
        }
        *status = mStatus;
        return mEnded;
    }
    bool Running() { return Started() && !mEnded && !WaitForEnd(0, &mStatus); }

private:
    pid_t mPid = 0;
    int mPidFd = -1;
    bool mEnded = false;
    int mStatus = -1;
};

// The program of that name in the test program's own folder, where the build puts both programs.
inline std::string ProgramBesideTest(const char* name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}
