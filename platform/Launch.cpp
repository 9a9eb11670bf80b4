#include "platform/Launch.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>

extern char** environ;

namespace platform {

int StartProgram(const std::string& path, const std::vector<std::string>& arguments, pid_t* pid)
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
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t started = 0;
    // posix_spawn, not posix_spawnp: no search along PATH, and a failed exec is reported here.
    const int error = ::posix_spawn(&started, path.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error == 0 && pid)
        *pid = started;
    return error;
}

} // namespace platform
