/*
 * Builds a scratch machine with a home and runtime folder for a user and for root, starts the real
 * programs in it as either of them, and judges what they leave behind. A test makes a Machine
 * first, then a Session that puts its folders into the environment, and passes the argv from
 * AsRoot or AsUser to RunsAndQuits or UpdatesToTheEnd. Those leave the program's output in the
 * machine's scratch folder under the run's name. The helpers at the end then check owners and
 * count the expected lines in that output.
 */
#include "RootStarts.h"

#include "GuiTestSupport.h"
#include "ProcessWindows.h"

#include "app/AppTexts.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

namespace root_start {

namespace {

namespace fs = std::filesystem;

// A child under the sanitizers starts the toolkit slowly.
constexpr int kStartLimitMs = 60000;
// Quitting saves a few small files and takes the windows down; a download under way is finished first.
constexpr int kQuitLimitMs = 60000;
// A download on the simulated unit takes some twenty seconds of the boot loader's own waits.
constexpr int kUpdateLimitMs = 90000;
// A click that the updater's window was not ready for is made again after this long, twice at most: a
// download takes the boot loader's own waits of some twenty seconds.
constexpr auto kClickAgainAfter = std::chrono::seconds(4);
constexpr int kMostClicks = 3;
// Update is the bottom right button, inside the window's 16-pixel margin.
constexpr int kUpdateButtonInset = 24;
constexpr const char* kUpdaterTitle = "Corvane Deck Updater (simulated unit)";
constexpr const char* kRestartQuestionTitle = "Firmware Update (simulated unit)";

std::string WithOutput(const std::string& what, const std::string& errFile)
{
    return what + "; its standard error:\n" + ReadAll(errFile);
}

// An empty `below` gives the folder itself with no slash at its end, so Home() and Home(".config")
// both work as paths.
std::string Below(const std::string& folder, const std::string& below)
{
    return below.empty() ? folder : folder + "/" + below;
}

} // namespace

std::string DefaultsFile()
{
    return std::string(AppTexts::kMakerDomain) + "." + AppTexts::kDefaultsBaseName + ".3107" +
           AppTexts::kMixFileExtension;
}

// Gives the reason for skipping, or an empty string when the runs can go ahead. The tests call it
// before they make a Machine, whose chown calls need root.
std::string CannotStartAsRoot()
{
    if (!gui_test::HasDisplay())
        return "no display";
    if (::geteuid() != 0)
        return "only root can start as root";
    const passwd* root = ::getpwuid(0);
    if (!root || std::string(root->pw_dir) != "/root")
        return "the password database does not give root /root, which these runs bind a scratch home over";
    // The same full paths as AsRoot and AsUser put into their argv.
    if (::access("/usr/bin/unshare", X_OK) != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        return "no unshare(1) or setpriv(1)";
    return std::string();
}

// These are EXPECTs because a constructor cannot hold gtest's ASSERTs. The ASSERTs inside
// MakeUsersFolder leave only that function, so after a failure the constructor still goes on.
Machine::Machine(mode_t homeMode)
{
    // The user must reach their home through the scratch folder, which is root's.
    EXPECT_EQ(::chmod(mDir.Path().c_str(), 0755), 0);
    MakeUsersFolder(Home(), homeMode);
    MakeUsersFolder(Runtime(), 0700);
    EXPECT_EQ(::mkdir(RootHome().c_str(), 0700), 0);
    EXPECT_EQ(::mkdir(RootRuntime().c_str(), 0700), 0);
    EXPECT_EQ(::mkdir(Ends().c_str(), 0755), 0);
}

std::string Machine::Home(const std::string& below) const
{
    return Below(mDir.File("home"), below);
}

std::string Machine::RootHome(const std::string& below) const
{
    return Below(mDir.File("root"), below);
}

// Makes one level only, so a caller lists parents first: ".local" before ".local/state". The chmod
// is needed because the umask takes bits from mkdir's mode: under umask 077, 0755 would come out
// as 0700.
void MakeUsersFolder(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void MakeUsersLink(const std::string& to, const std::string& path)
{
    ASSERT_EQ(::symlink(to.c_str(), path.c_str()), 0) << path;
    // lchown gives the user the link itself. chown would follow it, handing them root's file at
    // its end, or failing where the link leads to nothing.
    ASSERT_EQ(::lchown(path.c_str(), kUser, kUser), 0) << path;
}

void MakeUsersFile(const std::string& path, const std::string& text)
{
    WriteAll(path, text);
    // Read back so that a write that failed or fell short shows here and not as a puzzling result
    // of the program's run.
    ASSERT_EQ(ReadAll(path), text) << path;
    ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0) << path;
}

void MakeRootsFolders(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // The error code is not looked at: folders that exist already are fine, and this check
    // decides.
    ASSERT_TRUE(fs::is_directory(path)) << path;
}

// AsRoot and AsUser put no variables into their argv, so the Session has to exist before the
// program is started.
Session::Session(const std::string& home, const char* user, const std::string& runtime)
    : mHome("HOME", home.c_str()),
      mUser("USER", user),
      mRuntime("XDG_RUNTIME_DIR", runtime.c_str()),
      mConfig("XDG_CONFIG_HOME", nullptr),
      mState("XDG_STATE_HOME", nullptr),
      mScenario("CORVANE_SIM", nullptr)
{
}

// In the shell `$0` is rootHome and `$@` is the program with its option. The mount namespace keeps
// the bind over /root from the rest of the system, and `&&` keeps the program from starting on the
// real /root if the mount fails. unshare and the shell both exec, so the child's pid becomes the
// program's own, which the window search and SIGTERM rely on.
std::vector<std::string> AsRoot(const std::string& rootHome, const char* program)
{
    return {"/usr/bin/unshare", "--mount",  "/bin/sh", "-c", "mount --bind \"$0\" /root && exec \"$@\"",
            rootHome,           ProgramBesideTest(program), "--simulate"};
}

// Without --clear-groups the program would keep root's supplementary groups. setpriv execs the
// program, so the pid stays the same here too.
std::vector<std::string> AsUser(const char* program)
{
    const std::string id = std::to_string(kUser);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", ProgramBesideTest(program),
            "--simulate"};
}

testing::AssertionResult ShowsAWindow(ChildProgram& program, const std::string& errFile)
{
    if (!program.Started())
        return testing::AssertionFailure() << "the program did not start";
    if (!gui_test::WaitForProcessWindow(program.Pid(), std::string(), kStartLimitMs))
        return testing::AssertionFailure() << WithOutput("no window showed", errFile);
    return testing::AssertionSuccess();
}

// The program has to catch SIGTERM and exit with 0; one that the signal kills fails at WIFEXITED.
// The number in the message is the raw wait status: exit code 1 reads as 256.
testing::AssertionResult QuitsCleanly(ChildProgram& program, const std::string& errFile)
{
    int status = -1;
    if (!program.Signal(SIGTERM) || !program.WaitForEnd(kQuitLimitMs, &status))
        return testing::AssertionFailure() << WithOutput("it did not end on SIGTERM", errFile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return testing::AssertionFailure() << WithOutput("it ended with status " + std::to_string(status), errFile);
    return testing::AssertionSuccess();
}

// `name` picks the output files, so a test that passes "root" reads "root.err" afterwards. It is
// also added to a failure, to tell several runs in one test apart.
testing::AssertionResult RunsAndQuits(const Machine& machine, const std::vector<std::string>& argv,
                                      const std::string& name)
{
    const std::string errFile = machine.File(name + ".err");
    ChildProgram program(argv, machine.File(name + ".out"), errFile);
    if (testing::AssertionResult shown = ShowsAWindow(program, errFile); !shown)
        return shown << " (" << name << ")";
    if (testing::AssertionResult quit = QuitsCleanly(program, errFile); !quit)
        return quit << " (" << name << ")";
    return testing::AssertionSuccess();
}

// `versionFile` must be missing at the start: its appearance is taken as the sign that a click has
// worked, so if it were there already, no click would be made.
testing::AssertionResult UpdatesToTheEnd(const Machine& machine, const std::vector<std::string>& argv,
                                         const std::string& versionFile, const std::string& name)
{
    const std::string errFile = machine.File(name + ".err");
    ChildProgram updater(argv, machine.File(name + ".out"), errFile);
    if (!updater.Started() || !gui_test::WaitForProcessWindow(updater.Pid(), kUpdaterTitle, kStartLimitMs))
        return testing::AssertionFailure() << WithOutput("the updater's window did not show", errFile);
    // A click that came before the window could take it is made again, a few times at most and all well
    // before a download could end, while Update is off: none can reach the question that ends it.
    int clicks = 0;
    // The clock's epoch, long past, so the first click is made at once. The next ones follow after
    // about 4 and 8 seconds, and the pass after the third ends the loop.
    auto clicked = std::chrono::steady_clock::time_point();
    gui_test::PumpUntil(
        [&] {
            struct stat info {};
            // None of these ends is a verdict. Whether the update worked is decided by the wait
            // for the question below, which also fails if the updater has died.
            if (clicks == kMostClicks || ::lstat(versionFile.c_str(), &info) == 0 || !updater.Running())
                return true;
            if (std::chrono::steady_clock::now() - clicked >= kClickAgainAfter) {
                if (const auto rect = gui_test::ProcessWindowRect(updater.Pid(), kUpdaterTitle)) {
                    wxUIActionSimulator pointer;
                    // For a window at x 100 that is 400 wide this gives 476: 24 pixels in from the
                    // right edge, so 8 past the margin and on the button.
                    pointer.MouseMove(rect->x + rect->width - kUpdateButtonInset,
                                      rect->y + rect->height - kUpdateButtonInset);
                    pointer.MouseClick();
                }
                // Counted even when the window gave no rectangle, so that the tries stay within
                // the same few seconds.
                ++clicks;
                clicked = std::chrono::steady_clock::now();
            }
            return false;
        },
        kUpdateLimitMs);
    if (!gui_test::WaitForProcessWindow(updater.Pid(), kRestartQuestionTitle, kUpdateLimitMs))
        return testing::AssertionFailure() << WithOutput("the updater did not ask to restart", errFile);
    // The question is left unanswered: SIGTERM has to end the updater while it is still open.
    return QuitsCleanly(updater, errFile);
}

// lstat does not follow links, so a link to a regular file fails here, whoever owns that file.
testing::AssertionResult IsRegularFileOf(uid_t owner, const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return testing::AssertionFailure() << path << " is missing";
    if (!S_ISREG(info.st_mode) || info.st_uid != owner)
        return testing::AssertionFailure() << path << " is not a regular file of uid " << owner << "'s";
    return testing::AssertionSuccess();
}

// Checks the folder itself as well as what is below it, and a link by its own owner, not by that
// of its target. A path that lstat cannot read is left out of the list.
std::vector<std::string> NotOwnedBy(const std::string& folder, uid_t uid)
{
    std::vector<std::string> others;
    auto check = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && info.st_uid != uid)
            others.push_back(path.string() + " is uid " + std::to_string(info.st_uid) + "'s");
    };
    check(folder);
    ForEachEntryBelow(folder, [&check](const fs::path& path, const std::string&) { check(path); });
    return others;
}

// The search goes on one character after each match, so overlapping ones count: "aa" is in "aaa"
// twice.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Knows failures only by these phrases, matched by case, so a message worded otherwise is not
// found. A line holding two of them is listed once.
std::vector<std::string> FailureLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        // A last line without a newline ends at the text's size; `from` then passes the size and
        // the loop stops.
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        for (const char* failure :
             {"could not", "is not read", "was not read whole", "was not saved", "not kept", "No lock"}) {
            if (line.find(failure) != std::string::npos) {
                lines.push_back(line);
                break;
            }
        }
        from = end + 1;
    }
    return lines;
}

// Has to match the program's message to the letter, line end included, since the tests count it in
// standard error. `usersFolder` is the folder on the way that makes `folder` not root's alone, and
// it is reported as kUser's.
std::string PassedOver(const char* program, const std::string& folder, const std::string& usersFolder,
                       const std::string& consequence)
{
    return std::string(program) + ": \"" + folder + "\" is not root's alone (\"" + usersFolder +
           "\" on the way to it is uid " + std::to_string(kUser) +
           "'s), and run as root this program uses nothing in it: " + consequence + "\n";
}

// The tests also expect "is not root's alone" three times in all, so a folder added here changes
// that number too.
std::vector<std::string> PanelPassesOverTheUsersFolders(const Machine& machine)
{
    return {PassedOver(kPanel, machine.Home(kConfigFolder), machine.Home(), kConfigPassedOver),
            PassedOver(kPanel, machine.Home(kStateFolder), machine.Home(), kStatePassedOver),
            PassedOver(kPanel, machine.Runtime() + "/corvane-control-deck", machine.Runtime(), kRuntimePassedOver)};
}

} // namespace root_start
