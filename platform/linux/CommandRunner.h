// Runs a program by absolute path with a fixed argv and waits for it; no shell, no inherited environment.
#pragma once
#include <string>
#include <vector>

namespace platform::linux_backend {

// The status of a program that the signal ended, as a shell reports it.
constexpr int EndedBySignal(int signal)
{
    return 128 + signal;
}

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // argv[0] is the program's absolute path. Returns its exit status, EndedBySignal when a signal
    // ended it, or -1 when it could not be started or waited for.
    virtual int Run(const std::vector<std::string>& argv) = 0;
};

// posix_spawn with an empty environment.
class SpawnRunner final : public CommandRunner {
public:
    int Run(const std::vector<std::string>& argv) override;
};

} // namespace platform::linux_backend
