#include "platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* kAppFolder = "corvane-control-deck";
constexpr size_t kFirstPasswdBuffer = 1024;
constexpr size_t kLargestPasswdBuffer = 1 << 20;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kOthersBits = 0077;

std::atomic<HomeLookup> g_HomeLookup{&PasswordDatabaseHome};

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// Said once per process: every later save that finds no folder is silent.
void SayNoHome()
{
    static std::once_flag said;
    std::call_once(said, [] {
        std::fprintf(stderr,
                     "%s: HOME is unset and the password database gives no home folder for user %u; "
                     "no settings, state or log files are written\n",
                     program_invocation_short_name, static_cast<unsigned>(::getuid()));
    });
}

// Root with another user's HOME (or XDG folders) makes no folder there: a folder of root's among that
// user's would keep their own later starts out of it. What would be kept below it is not saved then,
// which is said once.
bool MayMakeFolderIn(const std::string& dir)
{
    if (::geteuid() != 0)
        return true;
    std::filesystem::path nearest(dir);
    struct stat info {};
    while (::stat(nearest.c_str(), &info) != 0 && errno == ENOENT && nearest.has_relative_path())
        nearest = nearest.parent_path();
    if (info.st_uid == 0)
        return true;
    static std::once_flag said;
    std::call_once(said, [&] {
        std::fprintf(stderr,
                     "%s: \"%s\" is another user's (uid %u), and run as root this program makes no folder in "
                     "it, so nothing is kept below it: settings, state and logs that go there are not saved\n",
                     program_invocation_short_name, nearest.c_str(), static_cast<unsigned>(info.st_uid));
    });
    return false;
}

std::string XdgDir(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    // XDG says relative values are invalid and must be ignored.
    if (IsAbsolute(value))
        return std::string(value) + "/" + kAppFolder;
    // Never a shared folder such as /tmp in its place: another user could make it first.
    const std::string home = HomeDir();
    if (home.empty()) {
        SayNoHome();
        return std::string();
    }
    return home + "/" + belowHome + "/" + kAppFolder;
}

} // namespace

std::string PasswordDatabaseHome()
{
    std::vector<char> buffer(kFirstPasswdBuffer);
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kLargestPasswdBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !IsAbsolute(found->pw_dir))
            return std::string();
        return found->pw_dir;
    }
}

HomeLookup SetHomeLookup(HomeLookup lookup)
{
    return g_HomeLookup.exchange(lookup ? lookup : &PasswordDatabaseHome);
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    return g_HomeLookup.load()();
}

std::string ConfigDir()
{
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::string StateDir()
{
    return XdgDir("XDG_STATE_HOME", ".local/state");
}

std::string RuntimeDir()
{
    // XDG: a relative value is invalid and must be ignored; there is no default.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return IsAbsolute(runtime) ? std::string(runtime) + "/" + kAppFolder : std::string();
}

std::string ConfigPath(const std::string& name)
{
    const std::string folder = ConfigDir();
    return folder.empty() ? folder : folder + "/" + name;
}

std::string StatePath(const std::string& name)
{
    const std::string folder = StateDir();
    return folder.empty() ? folder : folder + "/" + name;
}

std::string ExecutableDir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool MakeDirs(const std::string& dir)
{
    if (dir.empty())
        return false;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return true;
    if (!MayMakeFolderIn(dir))
        return false;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

bool MakePrivateFolder(const std::string& folder)
{
    struct stat found {};
    if (::lstat(folder.c_str(), &found) != 0 && errno == ENOENT && !MayMakeFolderIn(folder))
        return false;
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & kOthersBits) == 0 || ::chmod(folder.c_str(), kPrivateFolderMode) == 0;
}

} // namespace platform
