#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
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

// What a folder of each kind keeps, for the line that says it is not used.
enum class Kind { Config, State, Runtime };

const char* Kept(Kind kind)
{
    switch (kind) {
    case Kind::Config:
        return "the defaults files and preferences kept there are neither read nor saved";
    case Kind::State:
        return "the simulated units' state and the logs kept there are neither read nor saved";
    case Kind::Runtime:
        return "another launch cannot hand a file over to this one";
    }
    return "";
}

// Root's alone: on the way from / to `path`, every folder and link that exists is root's, each link judged
// by its own owner and then followed. Anyone else could otherwise lead root's writes where they like, or
// be left files of root's that their own later starts cannot replace. Else `owner` and `where` name the
// first that is another's (owner -1: what it is could not be told).
bool IsRootsAlone(const std::string& path, uid_t* owner, std::string* where)
{
    constexpr int kMostLinks = 40;   // the kernel's own limit before ELOOP
    std::deque<std::string> rest;
    auto push = [&rest](const std::string& text, bool front) {
        std::vector<std::string> names;
        for (size_t from = 0; from <= text.size();) {
            const size_t to = std::min(text.find('/', from), text.size());
            if (to > from)
                names.push_back(text.substr(from, to - from));
            from = to + 1;
        }
        rest.insert(front ? rest.begin() : rest.end(), names.begin(), names.end());
    };
    push(path, false);
    std::string at = "/";   // where the walk is, with no link in it
    int links = 0;
    struct stat info {};
    if (::lstat("/", &info) != 0 || info.st_uid != 0) {
        *owner = info.st_uid;
        *where = "/";
        return false;
    }
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            at = std::filesystem::path(at).parent_path().string();
            continue;
        }
        const std::string next = at == "/" ? "/" + name : at + "/" + name;
        if (::lstat(next.c_str(), &info) != 0) {
            // Nothing further along exists, and only root may make it; a ".." beyond could leave for elsewhere.
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            *owner = static_cast<uid_t>(-1);
            *where = next;
            return missing && std::find(rest.begin(), rest.end(), "..") == rest.end();
        }
        if (info.st_uid != 0) {
            *owner = info.st_uid;
            *where = next;
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            at = next;
            continue;
        }
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(next, ec).string();
        if (ec || ++links > kMostLinks) {
            *owner = static_cast<uid_t>(-1);
            *where = next;
            return false;
        }
        if (IsAbsolute(target.c_str()))
            at = "/";
        push(target, true);
    }
    return true;
}

// The first place that run as root was passed over, and what on the way to it is another's.
struct PassedOver {
    std::string place;
    uid_t owner = 0;
    std::string where;
};

// Run as root, `place` is passed over when it is not root's alone, as if what named it were unset; the
// first place passed over is kept in `first`.
bool Usable(const std::string& place, PassedOver* first)
{
    if (::geteuid() != 0)
        return true;
    uid_t owner = 0;
    std::string where;
    if (IsRootsAlone(place, &owner, &where))
        return true;
    if (first->place.empty())
        *first = {place, owner, where};
    return false;
}

// Said once for each kind: which folder was passed over, whose it is, and what is used instead.
void SayPassedOver(Kind kind, const PassedOver& first, const std::string& chosen)
{
    if (first.place.empty())
        return;
    static std::once_flag said[3];
    std::call_once(said[static_cast<int>(kind)], [&] {
        const std::string whose =
            first.owner == static_cast<uid_t>(-1)
                ? "\"" + first.where + "\" on the way to it could not be judged"
                : "\"" + first.where + "\" on the way to it is uid " + std::to_string(first.owner) + "'s";
        const std::string instead = chosen.empty() ? std::string() : "; it uses \"" + chosen + "\" instead";
        std::fprintf(stderr,
                     "%s: \"%s\" is not root's alone (%s), and run as root this program uses nothing in it: %s%s\n",
                     program_invocation_short_name, first.place.c_str(), whose.c_str(), Kept(kind), instead.c_str());
    });
}

std::string XdgDir(Kind kind, const char* variable, const char* belowHome)
{
    // XDG says relative values are invalid and must be ignored; HOME then, and the password database last,
    // asked only when neither will do. Never a shared folder such as /tmp in their place: another user could
    // make it first.
    PassedOver first;
    std::string chosen;
    auto take = [&](const std::string& place) {
        if (Usable(place, &first))
            chosen = place;
        return !chosen.empty();
    };
    const std::string below = std::string("/") + belowHome + "/" + kAppFolder;
    const char* value = std::getenv(variable);
    const char* home = std::getenv("HOME");
    if (!(IsAbsolute(value) && take(value + std::string("/") + kAppFolder)) &&
        !(IsAbsolute(home) && take(home + below))) {
        const std::string passwd = g_HomeLookup.load()();
        if (!passwd.empty())
            take(passwd + below);
        else if (first.place.empty())
            SayNoHome();
    }
    SayPassedOver(kind, first, chosen);
    return chosen;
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

std::string ConfigDir()
{
    return XdgDir(Kind::Config, "XDG_CONFIG_HOME", ".config");
}

std::string StateDir()
{
    return XdgDir(Kind::State, "XDG_STATE_HOME", ".local/state");
}

std::string RuntimeDir()
{
    // XDG: a relative value is invalid and must be ignored; there is no default.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!IsAbsolute(runtime))
        return std::string();
    const std::string place = std::string(runtime) + "/" + kAppFolder;
    PassedOver first;
    if (Usable(place, &first))
        return place;
    SayPassedOver(Kind::Runtime, first, std::string());
    return std::string();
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
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

bool MakePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & kOthersBits) == 0 || ::chmod(folder.c_str(), kPrivateFolderMode) == 0;
}

} // namespace platform
