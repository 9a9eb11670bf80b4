// Root's programs started with a user's environment, where the user has put links at the names of the
// programs' files and folders: what a link leads to, a file or folder of root's, a third user's folder
// or nothing, is left as it is and nothing is made there, whichever link it is. One suite for each kind
// of end, each with a time limit of its own: a download on the simulated unit takes some twenty seconds.
#include "RootStarts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace root_start;

constexpr uid_t kThirdUser = 65533;

enum class End { kRootsFile, kRootsFolder, kThirdUsersFolder, kNothing };

// The user's links for one run of root's, and the folders of theirs they lie in, below the user's home.
struct Layout {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> links;
    // The user's own preferences file, with file logging on, in their real configuration folder.
    bool usersFileLogging;
    // Root's updater downloads to the simulated unit afterwards.
    bool update;
};

// Where the link at `link` leads: a name of its own among the ends.
std::string EndFor(const Machine& machine, const std::string& link)
{
    std::string name = link;
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return machine.Ends() + "/" + name;
}

void MakeEnd(End end, const std::string& path)
{
    switch (end) {
    case End::kRootsFile:
        WriteAll(path, "root's own, never to be changed by these runs\n");
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        break;
    case End::kRootsFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        break;
    case End::kThirdUsersFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::chown(path.c_str(), kThirdUser, kThirdUser), 0);
        break;
    case End::kNothing:
        break;
    }
}

class RootStartThroughLinks : public testing::TestWithParam<End> {};

} // namespace

TEST_P(RootStartThroughLinks, LeaveWhatTheUsersLinksLeadToAsItWas)
{
    if (const std::string why = CannotStartAsRoot(); !why.empty())
        GTEST_SKIP() << why;
    const std::string config = kConfigFolder;
    const std::string state = kStateFolder;
    const std::string unit = state + "/" + kUnitFolder;
    const Layout layouts[] = {
        {"links at the state files' names, file logging on in the user's preferences",
         {".config", config, ".local", ".local/state", state, state + "/sim", unit},
         {state + "/" + kLogFile, unit + "/" + kUnitSettingsFile, unit + "/" + kFirmwareVersionFile},
         true,
         true},
        {"links at the configuration files' names and at the state folder",
         {".config", config, ".local", ".local/state"},
         {config + "/" + DefaultsFile(), config + "/" + kPreferencesFile, state},
         false,
         false},
        {"a link at ~/.config", {}, {".config"}, false, false},
        {"a link at the configuration folder", {".config"}, {config}, false, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Machine machine;
        const Session sudoKeepingTheEnvironment(machine.Home(), kUserName, machine.Runtime());
        for (const std::string& folder : layout.folders)
            MakeUsersFolder(machine.Home(folder), 0755);
        for (const std::string& link : layout.links) {
            MakeEnd(GetParam(), EndFor(machine, link));
            MakeUsersLink(EndFor(machine, link), machine.Home(link));
        }
        if (layout.usersFileLogging)
            MakeUsersFile(machine.Home(config) + "/" + kPreferencesFile, kFileLogging);
        // Root's own preferences log to the file too: the log must go to root's state folder.
        MakeRootsFolders(machine.RootHome(config));
        WriteAll(machine.RootHome(config) + "/" + kPreferencesFile, kFileLogging);
        const auto ends = FolderListing(machine.Ends());
        const auto home = FolderListing(machine.Home());
        const auto runtime = FolderListing(machine.Runtime());

        ASSERT_TRUE(RunsAndQuits(machine, AsRoot(machine.RootHome(), kPanel), "root"));
        const std::string rootsVersion = machine.RootHome(unit) + "/" + kFirmwareVersionFile;
        if (layout.update) {
            EXPECT_TRUE(UpdatesToTheEnd(machine, AsRoot(machine.RootHome(), kUpdater), rootsVersion, "updater"));
        }

        EXPECT_EQ(FolderListing(machine.Ends()), ends) << "something was changed or made where the user's links lead";
        EXPECT_EQ(FolderListing(machine.Home()), home) << "root's run changed the user's home";
        EXPECT_EQ(FolderListing(machine.Runtime()), runtime) << "root's run changed the user's runtime folder";
        const std::string err = ReadAll(machine.File("root.err"));
        for (const std::string& line : PanelPassesOverTheUsersFolders(machine))
            EXPECT_EQ(Count(err, line), 1u) << "said, once:\n" << line << "in:\n" << err;
        EXPECT_EQ(Count(err, "is not root's alone"), 3u) << err;
        // Root's own files are in root's home, its debug log among them, as root's preferences say.
        EXPECT_TRUE(IsRegularFileOf(0, machine.RootHome(config) + "/" + DefaultsFile()));
        const std::string rootsLog = machine.RootHome(state) + "/" + kLogFile;
        EXPECT_TRUE(IsRegularFileOf(0, rootsLog));
        EXPECT_FALSE(ReadAll(rootsLog).empty());
        if (layout.update) {
            EXPECT_TRUE(IsRegularFileOf(0, rootsVersion));
            const std::string updaterErr = ReadAll(machine.File("updater.err"));
            const std::string line = PassedOver(kUpdater, machine.Home(state), machine.Home(), kStatePassedOver);
            EXPECT_EQ(Count(updaterErr, line), 1u) << "said, once:\n" << line << "in:\n" << updaterErr;
            EXPECT_EQ(Count(updaterErr, "is not root's alone"), 1u) << updaterErr;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ToARootsFile, RootStartThroughLinks, testing::Values(End::kRootsFile));
INSTANTIATE_TEST_SUITE_P(ToARootsFolder, RootStartThroughLinks, testing::Values(End::kRootsFolder));
INSTANTIATE_TEST_SUITE_P(ToAThirdUsersFolder, RootStartThroughLinks, testing::Values(End::kThirdUsersFolder));
INSTANTIATE_TEST_SUITE_P(ToNothing, RootStartThroughLinks, testing::Values(End::kNothing));
