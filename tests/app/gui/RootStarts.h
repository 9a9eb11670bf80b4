// What the tests of root's starts share: a scratch machine with a user's account beside root's, the real
// programs run as that user or as root, and listings that show any change to a folder. Root's runs get
// a scratch home bound over /root in a mount namespace of their own, since run as root with a user's
// HOME the programs fall back on the password database's home: the machine's own /root is never touched.
#pragma once
#include "tests/support/ChildProgram.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserIds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace root_start {

constexpr uid_t kUser = kNobodyId;
constexpr const char* kUserName = "nobody";
constexpr const char* kPanel = "corvane-control-deck";
constexpr const char* kUpdater = "corvane-deck-updater";

// Below a home folder.
constexpr const char* kConfigFolder = ".config/corvane-control-deck";
constexpr const char* kStateFolder = ".local/state/corvane-control-deck";
// Below the configuration folder, or the state folder.
constexpr const char* kPreferencesFile = "corvane-control-deck.conf";
constexpr const char* kLogFile = "CorvaneDeckLog.txt";
// The built-in simulated unit's folder, and its files in it.
constexpr const char* kUnitFolder = "sim/unit-0c0a7e0100030c23";
constexpr const char* kUnitSettingsFile = "settings";
constexpr const char* kFirmwareVersionFile = "firmware-version";
// A preferences file that turns the debug log to its file.
constexpr const char* kFileLogging = "CorvaneDeckLogDest=file\n";

// The built-in unit's defaults file, below the configuration folder.
std::string DefaultsFile();

// Why root's starts cannot be run here (not root, no display, root's home in the password database is
// not /root, no unshare(1) or setpriv(1)); empty when they can.
std::string CannotStartAsRoot();

// A scratch machine, removed with all it holds: the user's home and runtime folder, a home of root's to
// bind over /root, a runtime folder of root's, and a folder of root's for what links lead to.
class Machine {
public:
    explicit Machine(mode_t homeMode = 0755);

    std::string Home(const std::string& below = std::string()) const;
    std::string Runtime() const { return mDir.File("run"); }
    std::string RootHome(const std::string& below = std::string()) const;
    std::string RootRuntime() const { return mDir.File("root-run"); }
    std::string Ends() const { return mDir.File("ends"); }
    // A file of the test's own, for a program's output.
    std::string File(const std::string& name) const { return mDir.File(name); }

private:
    ScratchDir mDir;
};

// Made as the user's own, as their programs would have left them. Fatal failures when they cannot be.
void MakeUsersFolder(const std::string& path, mode_t mode);
void MakeUsersLink(const std::string& to, const std::string& path);
void MakeUsersFile(const std::string& path, const std::string& text);
// A folder of root's and its parents, as a run of root's own would have made them.
void MakeRootsFolders(const std::string& path);

// The environment a start sees: HOME, USER and XDG_RUNTIME_DIR as given; the XDG configuration and state
// variables and the scenario unset, so the built-in unit is used.
class Session {
public:
    Session(const std::string& home, const char* user, const std::string& runtime);

private:
    ScopedEnv mHome;
    ScopedEnv mUser;
    ScopedEnv mRuntime;
    ScopedEnv mConfig;
    ScopedEnv mState;
    ScopedEnv mScenario;
};

// The file mode creation mask for the scope; a program started meanwhile keeps it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : mPrevious(::umask(mask)) {}
    ~ScopedUmask() { ::umask(mPrevious); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t mPrevious;
};

// `program --simulate` run as root with `rootHome` bound over /root. unshare(1) without --fork executes
// the rest in its own process, and its mounts are private by default: the pid is the program's, and
// the binding is seen by nothing else. Should the binding fail, the program is never started.
std::vector<std::string> AsRoot(const std::string& rootHome, const char* program);
// `program --simulate` run as the user, with no rights of root's left.
std::vector<std::string> AsUser(const char* program);

// Waits for the program's first window.
testing::AssertionResult ShowsAWindow(ChildProgram& program, const std::string& errFile);
// Quits the program by SIGTERM, as Quit does; success when it ends with status 0.
testing::AssertionResult QuitsCleanly(ChildProgram& program, const std::string& errFile);
// The panel started until its window shows, then quit; its output in `name`.out and `name`.err.
testing::AssertionResult RunsAndQuits(const Machine& machine, const std::vector<std::string>& argv,
                                      const std::string& name);
// The updater on the simulated unit: Update clicked as a user would until the download has written
// `versionFile` (or a few times), then the restart question that ends a download that went well, then
// SIGTERM.
testing::AssertionResult UpdatesToTheEnd(const Machine& machine, const std::vector<std::string>& argv,
                                         const std::string& versionFile, const std::string& name);

// A regular file of `owner`'s, not a link, is at `path`.
testing::AssertionResult IsRegularFileOf(uid_t owner, const std::string& path);

// The entries in `folder`, itself included, that are not `uid`'s.
std::vector<std::string> NotOwnedBy(const std::string& folder, uid_t uid);
size_t Count(const std::string& text, const std::string& part);
// The lines of a program's output or debug log that say a file could not be read or saved, or that the
// unit's settings or the single-instance lock are not kept.
std::vector<std::string> FailureLines(const std::string& text);

// What a program run as root with the user's environment does without their configuration, state and
// runtime folders, as it says.
constexpr const char* kConfigPassedOver = "the defaults files and preferences kept there are neither read nor "
                                          "saved; it uses \"/root/.config/corvane-control-deck\" instead";
constexpr const char* kStatePassedOver = "the simulated units' state and the logs kept there are neither read nor "
                                         "saved; it uses \"/root/.local/state/corvane-control-deck\" instead";
constexpr const char* kRuntimePassedOver = "another launch cannot hand a file over to this one";

// The line a program run as root writes once when it passes over `folder`, which lies in `usersFolder`,
// the user's: what that run then does without.
std::string PassedOver(const char* program, const std::string& folder, const std::string& usersFolder,
                       const std::string& consequence);
// The lines the panel run as root with the user's environment writes, once each: the user's configuration,
// state and runtime folders passed over.
std::vector<std::string> PanelPassesOverTheUsersFolders(const Machine& machine);

} // namespace root_start
