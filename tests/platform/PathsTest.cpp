#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(PasswordDatabaseTest, TheRealLookupGivesAnAbsoluteFolderOrNone)
{
    const std::string home = platform::PasswordDatabaseHome();
    EXPECT_TRUE(home.empty() || home[0] == '/') << home;
}

} // namespace
