// The panel started by root: with a user's environment (sudo -E, to reach a unit's device), nothing in
// the user's folders is read, written or made, and root keeps its own settings in its own home; with
// root's HOME (su without -, or root's own login) root's settings stay in root's folders as they always
// were. The real program as root or as the user, on the display, quit as Quit does.
#include "RootStarts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace root_start;
using testing::IsEmpty;

// A file's identity and modification time: a save, which renames a new file into place, changes it.
std::string Version(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "missing";
    return std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

off_t Size(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// The defaults files in the folder that a panel could not read and so set aside as damaged.
std::vector<std::string> SetAsideAsDamaged(const std::string& folder)
{
    std::vector<std::string> aside;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos)
            aside.push_back(name);
    }
    return aside;
}

// What the user had before root's start.
enum class Before {
    kNothing,            // an account whose panel never ran
    kConfigFolderOnly,   // their ~/.config alone, none of the program's folders
    kPanelRan,           // their panel ran once, and file logging is on in its preferences
};

struct UsersEnvironmentRow {
    const char* name;
    mode_t umask;       // the user's: their home and each start of their panel
    mode_t filesMode;   // the mode of the files their panel makes with it
    Before before;
    bool usersPanelMeanwhile;   // the user starts their own panel while root's runs, and quits it first
};

} // namespace

TEST(RootStart, WithTheUsersEnvironmentLeavesEachFileOfTheirsAsItWasAndKeepsItsOwnInRootsHome)
{
    if (const std::string why = CannotStartAsRoot(); !why.empty())
        GTEST_SKIP() << why;
    const UsersEnvironmentRow rows[] = {
        {"the user's panel made its files, open to all", 022, 0644, Before::kPanelRan, false},
        {"the user's panel made its files, the user's alone", 077, 0600, Before::kPanelRan, false},
        {"the user's panel never ran", 022, 0644, Before::kNothing, false},
        {"the user's ~/.config alone, the user's only", 077, 0600, Before::kConfigFolderOnly, false},
        {"the user starts their panel while root's runs", 022, 0644, Before::kPanelRan, true},
    };
    for (const UsersEnvironmentRow& row : rows) {
        SCOPED_TRACE(row.name);
        const mode_t folderMode = 0777 & ~row.umask;
        Machine machine(folderMode);
        const Session sudoKeepingTheEnvironment(machine.Home(), kUserName, machine.Runtime());
        const std::string config = machine.Home(kConfigFolder);
        const std::string defaults = config + "/" + DefaultsFile();
        const std::string log = machine.Home(kStateFolder) + "/" + kLogFile;
        if (row.before == Before::kPanelRan) {
            {
                ScopedUmask mask(row.umask);
                ASSERT_TRUE(RunsAndQuits(machine, AsUser(kPanel), "user-first"));
            }
            // Set by hand, as the preference is: the file keeps its owner and mode.
            const std::string preferences = config + "/" + kPreferencesFile;
            ASSERT_TRUE(fs::is_regular_file(preferences));
            WriteAll(preferences, kFileLogging);
            for (const std::string& file : {defaults, preferences})
                EXPECT_EQ(ModeOf(file), row.filesMode) << file;
        } else if (row.before == Before::kConfigFolderOnly) {
            MakeUsersFolder(machine.Home(".config"), folderMode);
        }
        auto home = FolderListing(machine.Home());
        auto runtime = FolderListing(machine.Runtime());

        const std::string rootErr = machine.File("root.err");
        {
            ChildProgram root(AsRoot(machine.RootHome(), kPanel), machine.File("root.out"), rootErr);
            ASSERT_TRUE(ShowsAWindow(root, rootErr));
            if (row.usersPanelMeanwhile) {
                // Root's panel keeps out no panel of the user's; what the user's leaves is what they find next.
                ScopedUmask mask(row.umask);
                ASSERT_TRUE(RunsAndQuits(machine, AsUser(kPanel), "user-meanwhile"));
                EXPECT_THAT(FailureLines(ReadAll(machine.File("user-meanwhile.err"))), IsEmpty());
                home = FolderListing(machine.Home());
                runtime = FolderListing(machine.Runtime());
            }
            ASSERT_TRUE(QuitsCleanly(root, rootErr));
        }

        EXPECT_EQ(FolderListing(machine.Home()), home) << "root's run changed the user's home";
        EXPECT_EQ(FolderListing(machine.Runtime()), runtime) << "root's run changed the user's runtime folder";
        EXPECT_THAT(NotOwnedBy(machine.Home(), kUser), IsEmpty());
        EXPECT_THAT(NotOwnedBy(machine.Runtime(), kUser), IsEmpty());
        // Each folder passed over is said once, as the user's.
        const std::string err = ReadAll(rootErr);
        for (const std::string& line : PanelPassesOverTheUsersFolders(machine))
            EXPECT_EQ(Count(err, line), 1u) << "said, once:\n" << line << "in:\n" << err;
        EXPECT_EQ(Count(err, "is not root's alone"), 3u) << err;
        // Root's own settings are kept in root's home.
        EXPECT_TRUE(IsRegularFileOf(0, machine.RootHome(kConfigFolder) + "/" + DefaultsFile()));

        // The user's next panel reads their settings (its debug log goes to its file, as their preferences
        // say) and its quit saves them, with nothing in the way.
        const std::string defaultsBefore = Version(defaults);
        const off_t logBefore = Size(log);
        {
            ScopedUmask mask(row.umask);
            ASSERT_TRUE(RunsAndQuits(machine, AsUser(kPanel), "user-next"));
        }
        EXPECT_THAT(FailureLines(ReadAll(machine.File("user-next.err"))), IsEmpty());
        EXPECT_TRUE(IsRegularFileOf(kUser, defaults));
        EXPECT_EQ(ModeOf(defaults), row.filesMode);
        EXPECT_NE(Version(defaults), defaultsBefore) << "the user's quit did not save their defaults file";
        EXPECT_THAT(SetAsideAsDamaged(config), IsEmpty());
        if (row.before == Before::kPanelRan) {
            EXPECT_TRUE(IsRegularFileOf(kUser, log));
            EXPECT_GT(Size(log), logBefore) << "the user's panel did not log to the file their preferences name";
            EXPECT_THAT(FailureLines(ReadAll(log)), IsEmpty());
        }
        EXPECT_THAT(NotOwnedBy(machine.Home(), kUser), IsEmpty());
    }
}

TEST(RootStartWithRootsHome, KeepsRootsSettingsInRootsFoldersAndPassesOverOnlyTheUsersRuntimeFolder)
{
    if (const std::string why = CannotStartAsRoot(); !why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* name;
        bool usersRuntime;   // XDG_RUNTIME_DIR is the user's, as su without - leaves it; else root's own
    } rows[] = {
        {"su without -", true},
        {"root's own login", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Machine machine;
        const Session session("/root", "root", row.usersRuntime ? machine.Runtime() : machine.RootRuntime());
        const auto runtime = FolderListing(machine.Runtime());

        ASSERT_TRUE(RunsAndQuits(machine, AsRoot(machine.RootHome(), kPanel), "root"));

        EXPECT_TRUE(IsRegularFileOf(0, machine.RootHome(kConfigFolder) + "/" + DefaultsFile()));
        EXPECT_TRUE(IsRegularFileOf(0, machine.RootHome(kStateFolder) + "/" + kUnitFolder + "/" + kUnitSettingsFile));
        EXPECT_EQ(FolderListing(machine.Runtime()), runtime) << "root's run changed the user's runtime folder";
        const std::string err = ReadAll(machine.File("root.err"));
        if (row.usersRuntime) {
            const std::string line = PassedOver(kPanel, machine.Runtime() + "/corvane-control-deck", machine.Runtime(),
                                                kRuntimePassedOver);
            EXPECT_EQ(Count(err, line), 1u) << "said, once:\n" << line << "in:\n" << err;
            EXPECT_EQ(Count(err, "is not root's alone"), 1u) << err;
        } else {
            EXPECT_EQ(Count(err, "is not root's alone"), 0u) << err;
            // The panel's folder in root's own runtime folder, which no one else may enter.
            struct stat folder {};
            ASSERT_EQ(::lstat((machine.RootRuntime() + "/corvane-control-deck").c_str(), &folder), 0);
            EXPECT_TRUE(S_ISDIR(folder.st_mode));
            EXPECT_EQ(folder.st_uid, 0u);
            EXPECT_EQ(folder.st_mode & 07777, 0700u);
        }
    }
}
