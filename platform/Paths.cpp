#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

constexpr const char* kAppFolder = "corvane-control-deck";

std::string XdgDir(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    std::string base;
    // XDG says relative values are invalid and must be ignored.
    if (value && value[0] == '/') {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/" + fallbackBelowHome;
    }
    return base + "/" + kAppFolder;
}

} // namespace

std::string ConfigDir()
{
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::string StateDir()
{
    return XdgDir("XDG_STATE_HOME", ".local/state");
}

std::string ExecutableDir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool MakeDirs(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

} // namespace platform
