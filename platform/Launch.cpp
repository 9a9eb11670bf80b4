#include "platform/Launch.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>

extern char** environ;

namespace platform {

int StartProgram(const std::string& path, pid_t* pid)
{
    if (path.empty() || path[0] != '/')
        return EINVAL;
    // The program starts with no signal blocked and every signal at its default, whatever this process
    // has set up for itself.
    posix_spawnattr_t attributes;
    if (const int error = ::posix_spawnattr_init(&attributes); error != 0)
        return error;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path;
    char* const argv[] = {program.data(), nullptr};
    pid_t started = 0;
    // posix_spawn, not posix_spawnp: no search along PATH, and a failed exec is reported here.
    const int error = ::posix_spawn(&started, path.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error == 0 && pid)
        *pid = started;
    return error;
}

} // namespace platform
