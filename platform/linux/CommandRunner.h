// Runs a program by absolute path with a fixed argv and waits for it; no shell, no inherited environment.
#pragma once
#include <string>
#include <vector>

namespace platform::linux_backend {

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // argv[0] is the program's absolute path. Returns its exit status, or -1 when it could not be
    // started or did not exit normally.
    virtual int Run(const std::vector<std::string>& argv) = 0;
};

// posix_spawn with an empty environment.
class SpawnRunner final : public CommandRunner {
public:
    int Run(const std::vector<std::string>& argv) override;
};

} // namespace platform::linux_backend
