/*
 * Starts the program with posix_spawn, blocks in waitpid until it ends and folds the outcome into
 * one int.
 */
#include "platform/linux/CommandRunner.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

namespace platform::linux_backend {

int SpawnRunner::Run(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    char* environment[] = {nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environment) != 0)
        return -1;
    int status = 0;
    // A signal handled in this process can interrupt the wait, so EINTR waits again; giving up
    // then would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFSIGNALED(status))
        return EndedBySignal(WTERMSIG(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform::linux_backend
