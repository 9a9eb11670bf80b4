// The panel started by root with another user's HOME (su without -, sudo keeping HOME, to reach a unit's
// device): a folder of root's among that user's would keep their own later starts from their settings, so
// none is made; what root saves in the user's folders that are there already stays theirs to read and
// replace. The real program, run as root, quit as Quit does.
#include "GuiTestSupport.h"
#include "ProcessWindows.h"

#include "app/AppTexts.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A child under the sanitizers starts the toolkit slowly.
constexpr int kStartLimitMs = 60000;
constexpr int kQuitLimitMs = 20000;
constexpr uid_t kUser = kNobodyId;

// Runs `step` in a process of its own as `uid`, with no rights of root's left; true when it returned true.
bool AsUser(uid_t uid, const std::function<bool()>& step)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(BecomeUser(uid) && step() ? 0 : 1);
    }
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A folder of the user's, as their own start would have made it.
void UsersFolder(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Every folder below `root`, itself included, with its mode, owner and group.
std::map<std::string, std::string> Folders(const std::string& root)
{
    std::map<std::string, std::string> folders;
    auto note = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            folders[path.string()] = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + ":" +
                                     std::to_string(info.st_gid);
    };
    note(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        note(entry.path());
    return folders;
}

} // namespace

TEST(RootStart, WithAnotherUsersHomeMakesNoFolderOfTheirsAndWhatItSavesStaysTheirs)
{
    if (!gui_test::HasDisplay())
        GTEST_SKIP() << "no display";
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start as root";
    const struct {
        const char* name;
        // The user's folders there before root's start, below their home.
        std::vector<std::pair<const char*, mode_t>> folders;
        bool settingsSaved;   // the configuration folder is there: the unit's defaults file is saved in it
    } cases[] = {
        {"an account with no folder yet", {}, false},
        {"the user's ~/.config, without the program's folder", {{".config", 0700}}, false},
        {"the program's folders there, open to all",
         {{".config", 0755},
          {".config/corvane-control-deck", 0755},
          {".local", 0755},
          {".local/state", 0755},
          {".local/state/corvane-control-deck", 0755}},
         true},
        {"the program's folders there, the user's alone",
         {{".config", 0700}, {".config/corvane-control-deck", 0700}}, true},
    };
    const std::string said = "is another user's (uid 65534), and run as root this program makes no folder in it, so "
                             "nothing is kept below it";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const std::string home = dir.File("home");
        const std::string run = dir.File("run");
        UsersFolder(home, 0755);
        UsersFolder(run, 0700);
        for (const auto& [folder, mode] : c.folders)
            UsersFolder(home + "/" + folder, mode);
        ScopedEnv homeVariable("HOME", home.c_str());
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv state("XDG_STATE_HOME", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", run.c_str());
        ScopedEnv sim("CORVANE_SIM", nullptr);
        const auto runBefore = FolderSnapshot(run);
        const auto homeFolders = Folders(home);

        ChildProgram panel({ProgramBesideTest("corvane-control-deck"), "--simulate"}, dir.File("out"), dir.File("err"));
        ASSERT_TRUE(panel.Started());
        ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), std::string(), kStartLimitMs))
            << ReadAll(dir.File("err"));
        ASSERT_TRUE(panel.Signal(SIGTERM));
        int status = -1;
        ASSERT_TRUE(panel.WaitForEnd(kQuitLimitMs, &status));
        const std::string err = ReadAll(dir.File("err"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << err;

        // The folders of ours that root would have made, or their parents, are the user's own or not there.
        for (const char* ours : {"/.config", "/.config/corvane-control-deck", "/.local", "/.local/state",
                                 "/.local/state/corvane-control-deck"}) {
            struct stat info {};
            if (::lstat((home + ours).c_str(), &info) == 0) {
                EXPECT_EQ(info.st_uid, kUser) << ours << " was made by root";
            }
        }
        EXPECT_EQ(FolderSnapshot(run), runBefore) << "root made its folder in the user's runtime folder";
        EXPECT_EQ(Folders(home), homeFolders) << "a folder of the user's was made, or its mode or owner changed";
        // Whichever folder was refused first (the runtime folder's own is, every time), it is said once.
        EXPECT_EQ(Count(err, said), 1u) << err;

        if (c.settingsSaved) {
            const std::string folder = home + "/.config/corvane-control-deck";
            std::vector<std::string> files;
            for (const auto& entry : fs::directory_iterator(folder))
                files.push_back(entry.path().string());
            const std::string prefix = std::string(AppTexts::kMakerDomain) + "." + AppTexts::kDefaultsBaseName;
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& f) {
                return fs::path(f).filename().string().starts_with(prefix);
            })) << "the unit's defaults file was not saved in the user's folder";
            // Each file root left there the user can read, and replace as a save of theirs does.
            for (const std::string& file : files) {
                SCOPED_TRACE(file);
                EXPECT_TRUE(AsUser(kUser, [&] {
                    const int fd = ::open(file.c_str(), O_RDONLY);
                    if (fd < 0)
                        return false;
                    ::close(fd);
                    const std::string next = file + ".next";
                    const int made = ::open(next.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
                    if (made < 0)
                        return false;
                    ::close(made);
                    return ::rename(next.c_str(), file.c_str()) == 0;
                }));
            }
        }
    }
}
