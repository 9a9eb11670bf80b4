#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

using ::testing::HasSubstr;

namespace {

std::string PasswdHome()
{
    return "/home/from-passwd";
}

std::string NoPasswdEntry()
{
    return std::string();
}

// The folders as a user without the XDG variables would have them; the password database is a stand-in.
class PathsTest : public ::testing::Test {
protected:
    void Lookup(platform::HomeLookup lookup) { platform::SetHomeLookup(lookup); }
    ~PathsTest() override { platform::SetHomeLookup(mPrevious); }

    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv mStateHome{"XDG_STATE_HOME", nullptr};
    platform::HomeLookup mPrevious = platform::SetHomeLookup(&PasswdHome);
};

TEST_F(PathsTest, WithoutAUsableHomeTheFoldersComeFromThePasswordDatabase)
{
    struct Case {
        const char* home;
        const char* config;
    };
    const Case cases[] = {
        {nullptr, "/home/from-passwd/.config/corvane-control-deck"},
        {"", "/home/from-passwd/.config/corvane-control-deck"},
        {"relative/home", "/home/from-passwd/.config/corvane-control-deck"},
        {"/home/from-env", "/home/from-env/.config/corvane-control-deck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::ConfigDir(), c.config);
    }
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(platform::StateDir(), "/home/from-passwd/.local/state/corvane-control-deck");
    EXPECT_EQ(platform::StatePath("sim/unit"), "/home/from-passwd/.local/state/corvane-control-deck/sim/unit");
}

TEST_F(PathsTest, WithNoHomeAtAllThereIsNoFolderAndNoSharedOneInItsPlace)
{
    ScopedEnv home("HOME", nullptr);
    Lookup(&NoPasswdEntry);
    EXPECT_EQ(platform::ConfigDir(), "");
    EXPECT_EQ(platform::StateDir(), "");
    EXPECT_EQ(platform::ConfigPath("settings.conf"), "");
    EXPECT_EQ(platform::StatePath("CorvaneDeckLog.txt"), "");
    EXPECT_FALSE(platform::MakeDirs(""));

    // A variable that names a folder outright still holds.
    ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config");
    EXPECT_EQ(platform::ConfigDir(), "/elsewhere/config/corvane-control-deck");
}

TEST_F(PathsTest, WithNoHomeAtAllWhyIsSaidOnceOnStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh process, which has said nothing yet
    ScopedEnv home("HOME", nullptr);
    Lookup(&NoPasswdEntry);
    auto saidOnce = [](const std::string& text) {
        const std::string why = "HOME is unset and the password database gives no home folder";
        const size_t first = text.find(why);
        return first != std::string::npos && text.find(why, first + 1) == std::string::npos &&
               text.find("no settings, state or log files are written") != std::string::npos;
    };
    EXPECT_EXIT(
        {
            platform::ConfigDir();
            platform::StateDir();
            platform::StatePath("again");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(saidOnce));
}

// Root with another user's HOME (su without -, or sudo keeping HOME) makes no folder of root's among that
// user's: nearest folder that exists decides, links followed. What is there already is used. Another
// process, run by a user, still makes its folders in a shared folder of root's such as /tmp.
TEST(FolderMakingTest, RunAsRootNoFolderIsMadeWhereTheNearestFolderIsAnotherUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can stand for root and give a folder to another user";
    // Each row in a process forked here, which has said nothing yet, over the same folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    ScratchDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const uid_t user = 65534;
    const std::string home = dir.File("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    ASSERT_EQ(::mkdir(dir.File("home/.config").c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.File("home/.config").c_str(), user, user), 0);
    ASSERT_EQ(::mkdir(dir.File("home/.config/corvane-control-deck").c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.File("home/.config/corvane-control-deck").c_str(), user, user), 0);
    ASSERT_EQ(::symlink(home.c_str(), dir.File("link-to-home").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("shared").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir.File("shared").c_str(), 01777), 0);

    const struct {
        const char* name;
        std::string folder;
        bool asUser;        // run as the user, not as root
        bool privateFolder; // MakePrivateFolder (the runtime folder's), else MakeDirs
        bool made;
        const char* said;   // the folder named once on standard error; none when nothing is said
    } cases[] = {
        {"a folder and its parents in the user's home", home + "/.local/state/corvane-control-deck", false, false,
         false, "home"},
        {"a folder in the user's folder", home + "/.config/other", false, false, false, "home/.config"},
        {"through a link to the user's home", dir.File("link-to-home/.cache/x"), false, false, false, "link-to-home"},
        {"the runtime folder's own, in the user's", home + "/corvane-control-deck", false, true, false, "home"},
        {"a folder of the user's that is there already", home + "/.config/corvane-control-deck", false, false, true,
         nullptr},
        {"in root's own folder", dir.File("roots/a/b"), false, false, true, nullptr},
        {"the runtime folder's own, in root's folder", dir.File("roots-run"), false, true, true, nullptr},
        {"run by the user, in a shared folder of root's", dir.File("shared/a/b"), true, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = c.said ? std::string("\"") + dir.File(c.said) + "\" is another user's (uid 65534), "
                                                                                 "and run as root this program makes no "
                                                                                 "folder in it, so nothing is kept below it"
                                        : std::string();
        auto saidOnce = [&](const std::string& text) {
            const size_t first = said.empty() ? std::string::npos : text.find(said);
            return said.empty() ? text.empty() : first != std::string::npos && text.find(said, first + 1) == std::string::npos;
        };
        EXPECT_EXIT(
            {
                if (c.asUser && !BecomeUser(user))
                    std::exit(2);
                const bool made = c.privateFolder ? platform::MakePrivateFolder(c.folder) : platform::MakeDirs(c.folder);
                // Once said, said no more.
                if (!c.made)
                    platform::MakeDirs(c.folder + "/again");
                std::exit(made == c.made && std::filesystem::is_directory(c.folder) == c.made ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), ::testing::Truly(saidOnce));
    }
    // Nothing of root's was left among the user's folders.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, user) << entry.path();
    }
}

TEST(PasswordDatabaseTest, TheRealLookupGivesAnAbsoluteFolderOrNone)
{
    const std::string home = platform::PasswordDatabaseHome();
    EXPECT_TRUE(home.empty() || home[0] == '/') << home;
}

} // namespace
