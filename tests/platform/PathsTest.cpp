/*
 * Checks which configuration, state and runtime folders the platform code chooses from the
 * environment and the password database, and how it makes a private folder. Tests set variables
 * such as HOME, install a home lookup through SetHomeLookup, then compare the path returned, where
 * an empty string means there is no folder. Whether a message was already said is remembered per
 * process, so tests of standard error do their asking in a child process and judge its exit code
 * and text. The ownership tables need root, which builds folders of several owners in a scratch
 * folder before each row's child runs; without root they are skipped.
 */
#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

using ::testing::HasSubstr;

namespace {

// A path no other source here yields, so a result starting with it shows that the lookup was asked
// and not HOME.
std::string PasswdHome()
{
    return "/home/from-passwd";
}

// An empty string is how a lookup reports that there is no home folder.
std::string NoPasswdEntry()
{
    return std::string();
}

// The folders as a user without the XDG variables would have them; the password database is a stand-in.
class PathsTest : public ::testing::Test {
protected:
    // The lookup this replaces is dropped on purpose: the one to put back at the end is already
    // held in mPrevious, so a test may call this more than once.
    void Lookup(platform::HomeLookup lookup) { platform::SetHomeLookup(lookup); }
    ~PathsTest() override { platform::SetHomeLookup(mPrevious); }

    // A null value leaves the variable unset. A value from the tester's own session would
    // otherwise win over HOME and change the expected paths.
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv mStateHome{"XDG_STATE_HOME", nullptr};
    // This initializer does two jobs before each test body: it installs PasswdHome and keeps the
    // lookup that was there for the destructor.
    platform::HomeLookup mPrevious = platform::SetHomeLookup(&PasswdHome);
};

TEST_F(PathsTest, WithoutAUsableHomeTheFoldersComeFromThePasswordDatabase)
{
    struct Case {
        const char* home;
        const char* config;
    };
    // Unset, empty and relative values of HOME all count as no home and lead to the password
    // database; the absolute one is used as it stands, so "/home/from-env" gives
    // "/home/from-env/.config/corvane-control-deck".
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
    // The state folder follows the same fallback but sits below .local/state, and StatePath keeps
    // the subfolder in the name it is given.
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(platform::StateDir(), "/home/from-passwd/.local/state/corvane-control-deck");
    EXPECT_EQ(platform::StatePath("sim/unit"), "/home/from-passwd/.local/state/corvane-control-deck/sim/unit");
}

TEST_F(PathsTest, WithNoHomeAtAllThereIsNoFolderAndNoSharedOneInItsPlace)
{
    // HOME must be unset as well as the lookup empty, since either one alone would still give a
    // folder.
    ScopedEnv home("HOME", nullptr);
    Lookup(&NoPasswdEntry);
    EXPECT_EQ(platform::ConfigDir(), "");
    EXPECT_EQ(platform::StateDir(), "");
    // The file paths must be empty too. Joining an empty folder with a name would give something
    // like "/settings.conf", a real place outside any home.
    EXPECT_EQ(platform::ConfigPath("settings.conf"), "");
    EXPECT_EQ(platform::StatePath("CorvaneDeckLog.txt"), "");
    EXPECT_FALSE(platform::MakeDirs(""));

    // A variable that names a folder outright still holds.
    ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/config");
    // The variable is enough by itself: HOME is still unset and the lookup still gives nothing.
    EXPECT_EQ(platform::ConfigDir(), "/elsewhere/config/corvane-control-deck");
}

TEST_F(PathsTest, WithNoHomeAtAllWhyIsSaidOnceOnStandardError)
{
    // The threadsafe style runs the test program again for the child. A plain fork would inherit
    // the memory of a message said by an earlier test in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh process, which has said nothing yet
    ScopedEnv home("HOME", nullptr);
    Lookup(&NoPasswdEntry);
    // Gets all that the child wrote to standard error. The second search starts one character
    // after the first hit, so a repeat of the reason fails the match, and the consequence must be
    // stated as well.
    auto saidOnce = [](const std::string& text) {
        const std::string why = "HOME is unset and the password database gives no home folder";
        const size_t first = text.find(why);
        return first != std::string::npos && text.find(why, first + 1) == std::string::npos &&
               text.find("no settings, state or log files are written") != std::string::npos;
    };
    // Three requests that all need a home share one message here, whichever kind of folder is
    // asked for. The child must end through std::exit, as a death test fails if its statement
    // returns.
    EXPECT_EXIT(
        {
            platform::ConfigDir();
            platform::StateDir();
            platform::StatePath("again");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(saidOnce));
}

// The password database's home folder, as a forked row sets it.
std::string g_PasswdHome;

// The lookup takes no argument, so the row's folder reaches it through the global, which the child
// fills in before it asks for a folder.
std::string PasswdHomeOfTheRow()
{
    return g_PasswdHome;
}

// Run as root (sudo keeping HOME, su without -, a launcher's runtime folder), a folder that is not root's
// alone is passed over as if what named it were unset: on the way from / to it, a folder or a link of
// another user's (each link judged by its own owner, then followed). Why is said once for each kind of
// folder. A user who is not root keeps the folders named, whoever's they are.
TEST(FolderChoiceTest, RunAsRootAFolderThatIsNotRootsAloneIsPassedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can stand for root and give a folder to another user";
    // Each row in a process forked here, which has said nothing yet, over the same folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    ScratchDir dir;
    // Root owns the scratch folder, so others need the search permission in 0755 for the rows that
    // become the user to reach the folders below.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    // The table's messages spell these ids out as 65534 and 65533, so they must change together
    // with kNobodyId.
    const uid_t user = kNobodyId;
    const uid_t third = kNobodyId - 1;
    // Makes one level only, so a parent has to be made before its child. The owner's number serves
    // as the group too.
    auto folder = [&](const char* name, uid_t owner) {
        const std::string path = dir.File(name);
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << name;
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    };
    // The target is stored as text and need not exist, which is what allows the dangling links.
    // lchown gives away the link itself, where chown would follow it and act on the target.
    auto link = [&](const char* name, const std::string& to, uid_t owner) {
        ASSERT_EQ(::symlink(to.c_str(), dir.File(name).c_str()), 0) << name;
        ASSERT_EQ(::lchown(dir.File(name).c_str(), owner, owner), 0);
    };
    folder("home", user);
    folder("home/.config", user);
    folder("third", third);
    // Nothing is made below this for the state folder, yet a row expects
    // "roots/.local/state/corvane-control-deck": a folder may be chosen before it exists.
    folder("roots", 0);
    folder("roots/.config", 0);
    folder("run", user);
    folder("roots-run", 0);
    folder("links", 0);
    link("links/users-link-to-roots", dir.File("roots"), user);
    link("links/roots-link-to-users", dir.File("home"), 0);
    link("links/roots-link-to-thirds", dir.File("third"), 0);
    link("links/roots-link-to-roots", dir.File("roots"), 0);
    // Resolves from the folder the link lies in: links/../roots is roots. Reading it from the
    // working directory would lead elsewhere.
    link("links/roots-relative-link", "../roots", 0);
    // Both the first link and the final folder are root's; the user's link in the middle is what
    // must cause the refusal.
    link("links/roots-link-to-a-link-of-the-users", dir.File("links/users-link-to-roots"), 0);
    // For a missing target, the owners of the folders leading to it decide: roots is root's, so
    // this link is accepted, while the next one ends in the user's home and is refused.
    link("links/roots-dangling-link-in-roots", dir.File("roots/not-yet"), 0);
    link("links/roots-dangling-link-in-users", dir.File("home/not-yet"), 0);

    // The values index the variables array below, so the two orders must agree.
    enum Which { kConfig, kState, kRuntime };
    // Paths are relative to the scratch folder. In the first row HOME names "home", which is the
    // user's, so the password database's "roots" is used and "roots/.config/corvane-control-deck"
    // is chosen, with one message about the folder passed over. When the XDG variable names a good
    // folder, a bad HOME is not mentioned.
    const struct {
        const char* name;
        Which which;
        const char* variable;   // XDG_CONFIG_HOME, XDG_STATE_HOME or XDG_RUNTIME_DIR; null: unset
        const char* home;       // HOME; null: unset
        const char* passwd;     // the password database's home folder; null: none
        bool asUser;            // run as the user, not as root
        const char* chosen;     // the folder chosen, below the scratch folder; null: none
        // This is the path as it was named, links included, whereas the next field names the part
        // that caused the refusal. For roots-link-to-users the first shows the link and the second
        // shows "home".
        const char* refused;    // the folder named once on standard error; null: nothing is said
        // Must be set whenever refused is, and must begin with a quoted relative path, because the
        // loop inserts the scratch folder after the first quote. With "roots/not-there/../../home"
        // the blame falls on the missing part: the ".." steps are not cancelled out as text to
        // reach "home".
        const char* whose;      // what on the way to it is another's, and whose
        // Null for the refused runtime folder even though HOME is root's there: the runtime folder
        // has no fallback to a home.
        const char* instead;    // the folder it uses instead, said in the same line; null: none
    } cases[] = {
        {"sudo keeping HOME: the user's home", kConfig, nullptr, "home", "roots", false,
         "roots/.config/corvane-control-deck", "home/.config/corvane-control-deck", "\"home\" on the way to it is uid 65534's",
         "roots/.config/corvane-control-deck"},
        {"the user's home, and no entry in the password database", kConfig, nullptr, "home", nullptr, false, nullptr,
         "home/.config/corvane-control-deck", "\"home\" on the way to it is uid 65534's", nullptr},
        {"the user's XDG_CONFIG_HOME, root's HOME", kConfig, "home/.config", "roots", nullptr, false,
         "roots/.config/corvane-control-deck", "home/.config/corvane-control-deck",
         "\"home\" on the way to it is uid 65534's", "roots/.config/corvane-control-deck"},
        {"root's XDG_CONFIG_HOME, the user's HOME", kConfig, "roots/.config", "home", nullptr, false,
         "roots/.config/corvane-control-deck", nullptr, nullptr, nullptr},
        {"su without -: root's HOME", kConfig, nullptr, "roots", nullptr, false, "roots/.config/corvane-control-deck",
         nullptr, nullptr, nullptr},
        {"a link of the user's to root's folder", kConfig, "links/users-link-to-roots", nullptr, nullptr, false,
         nullptr, "links/users-link-to-roots/corvane-control-deck",
         "\"links/users-link-to-roots\" on the way to it is uid 65534's", nullptr},
        {"a link of root's to the user's folder", kConfig, "links/roots-link-to-users", nullptr, "roots", false,
         "roots/.config/corvane-control-deck", "links/roots-link-to-users/corvane-control-deck",
         "\"home\" on the way to it is uid 65534's", "roots/.config/corvane-control-deck"},
        {"a link of root's to a third user's folder", kConfig, "links/roots-link-to-thirds", nullptr, nullptr, false,
         nullptr, "links/roots-link-to-thirds/corvane-control-deck", "\"third\" on the way to it is uid 65533's",
         nullptr},
        {"a link of root's to a link of the user's", kConfig, "links/roots-link-to-a-link-of-the-users", nullptr,
         nullptr, false, nullptr, "links/roots-link-to-a-link-of-the-users/corvane-control-deck",
         "\"links/users-link-to-roots\" on the way to it is uid 65534's", nullptr},
        {"a link of root's to root's folder", kConfig, "links/roots-link-to-roots", nullptr, nullptr, false,
         "links/roots-link-to-roots/corvane-control-deck", nullptr, nullptr, nullptr},
        {"a relative link of root's to root's folder", kConfig, "links/roots-relative-link", nullptr, nullptr, false,
         "links/roots-relative-link/corvane-control-deck", nullptr, nullptr, nullptr},
        {"a dangling link of root's into root's folder", kConfig, "links/roots-dangling-link-in-roots", nullptr,
         nullptr, false, "links/roots-dangling-link-in-roots/corvane-control-deck", nullptr, nullptr, nullptr},
        {"a dangling link of root's into the user's folder", kConfig, "links/roots-dangling-link-in-users", nullptr,
         nullptr, false, nullptr, "links/roots-dangling-link-in-users/corvane-control-deck",
         "\"home\" on the way to it is uid 65534's", nullptr},
        {"a way out of root's folder and into the user's", kConfig, "roots/not-there/../../home", nullptr, nullptr, false,
         nullptr, "roots/not-there/../../home/corvane-control-deck", "\"roots/not-there\" on the way to it could not be judged",
         nullptr},
        {"the state folder: the user's home", kState, nullptr, "home", "roots", false,
         "roots/.local/state/corvane-control-deck", "home/.local/state/corvane-control-deck",
         "\"home\" on the way to it is uid 65534's", "roots/.local/state/corvane-control-deck"},
        {"the state folder: root's", kState, "roots", "home", nullptr, false, "roots/corvane-control-deck", nullptr,
         nullptr, nullptr},
        {"the user's runtime folder", kRuntime, "run", "roots", nullptr, false, nullptr, "run/corvane-control-deck",
         "\"run\" on the way to it is uid 65534's", nullptr},
        {"root's runtime folder", kRuntime, "roots-run", "home", nullptr, false, "roots-run/corvane-control-deck",
         nullptr, nullptr, nullptr},
        {"the user, in their own home", kConfig, nullptr, "home", "roots", true, "home/.config/corvane-control-deck",
         nullptr, nullptr, nullptr},
        {"the user, with a third user's folder named", kConfig, "third", "home", nullptr, true,
         "third/corvane-control-deck", nullptr, nullptr, nullptr},
        {"the user, in their own runtime folder", kRuntime, "run", "home", nullptr, true, "run/corvane-control-deck",
         nullptr, nullptr, nullptr},
    };
    const char* const variables[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a chosen folder expects the empty string.
        const std::string chosen = c.chosen ? dir.File(c.chosen) : std::string();
        std::string said;
        if (c.refused) {
            std::string whose = c.whose;
            // Turns "home" in quotes into the full path in quotes: position 1 is just after the
            // opening quote, and a length of 0 replaces nothing.
            whose.replace(1, 0, dir.Path() + "/");
            said = "\"" + dir.File(c.refused) + "\" is not root's alone (" + whose +
                   "), and run as root this program uses nothing in it: ";
            said += c.which == kConfig  ? "the defaults files and preferences kept there are neither read nor saved"
                    : c.which == kState ? "the simulated units' state and the logs kept there are neither read nor saved"
                                        : "another launch cannot hand a file over to this one";
            // The newline is part of the expected text in both cases, so a row without a
            // replacement folder also fails if the message goes on to name one.
            said += c.instead ? "; it uses \"" + dir.File(c.instead) + "\" instead\n" : std::string("\n");
        }
        // An empty expectation needs its own branch, because searching for an empty string
        // succeeds in any text and would let unwanted output pass. Otherwise the line must appear
        // once and be the only line.
        auto saidOnce = [&](const std::string& text) {
            if (said.empty())
                return text.empty();
            const size_t first = text.find(said);
            return first != std::string::npos && text.find(said, first + 1) == std::string::npos &&
                   std::count(text.begin(), text.end(), '\n') == 1;
        };
        // Variables, lookup and user id are changed in the child alone, so no row affects the
        // next. The child becomes the user before it asks for a folder, since the choice depends
        // on who is running. Exit code 2 means the switch of user failed, 1 a wrong folder, 0 a
        // match.
        EXPECT_EXIT(
            {
                for (const char* variable : variables)
                    ::unsetenv(variable);
                if (c.variable)
                    ::setenv(variables[c.which], c.variable[0] == '/' ? c.variable : dir.File(c.variable).c_str(), 1);
                if (c.home)
                    ::setenv("HOME", dir.File(c.home).c_str(), 1);
                else
                    ::unsetenv("HOME");
                g_PasswdHome = c.passwd ? dir.File(c.passwd) : std::string();
                platform::SetHomeLookup(&PasswdHomeOfTheRow);
                if (c.asUser && !BecomeUser(user))
                    std::exit(2);
                auto get = [&] {
                    return c.which == kConfig ? platform::ConfigDir()
                           : c.which == kState ? platform::StateDir()
                                               : platform::RuntimeDir();
                };
                const std::string first = get();
                // Once said, said no more.
                const std::string again = get();
                if (first != chosen || again != chosen) {
                    // Goes to standard error so that the paths show up in the report of the failed
                    // row.
                    std::fprintf(stderr, "chosen \"%s\", \"%s\"\n", first.c_str(), again.c_str());
                    std::exit(1);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), ::testing::Truly(saidOnce));
    }
}

// The runtime folder holds the socket a running panel listens on: only a folder of this user's that no one
// else may enter will do, and one of another user's is never taken for it, whatever its mode.
TEST(FolderMakingTest, APrivateFolderIsOnlyOneOfThisUsersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    // The fast style forks at the EXPECT_EXIT, so the child works on the very folder the parent
    // has just prepared and examines afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    ScratchDir dir;
    // The first row makes its folder as the user, which takes write permission in the scratch
    // folder that root owns.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const uid_t user = kNobodyId;
    const uid_t other = kNobodyId - 1;
    const struct {
        const char* name;
        uid_t owner;   // of the folder there before; -1: none there
        mode_t mode;
        bool asUser;
        bool taken;
        // Shows that a refusal changes nothing: another user's folder with 0777 keeps 0777, while
        // the user's own goes from 0755 to 0700. In the last row root is refused a 0700 folder it
        // could enter, so ownership decides and not access.
        mode_t after;   // the folder's mode afterwards
    } cases[] = {
        {"none there: made", static_cast<uid_t>(-1), 0, true, true, 0700},
        {"the user's own, private", user, 0700, true, true, 0700},
        {"the user's own, open to others: closed", user, 0755, true, true, 0700},
        {"another user's, private", other, 0700, true, false, 0700},
        {"another user's, open to all", other, 0777, true, false, 0777},
        {"another user's, for root", user, 0700, false, false, 0700},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each row, f0, f1 and so on, keeps what one row leaves behind out of the
        // next.
        const std::string folder = dir.File("f" + std::to_string(row++));
        if (c.owner != static_cast<uid_t>(-1)) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0);
            // Sets the exact mode, since the mode given to mkdir is cut down by the umask: 0777
            // under a umask of 022 would become 0755.
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        }
        // The answer comes back as the exit code: 0 when it equals taken, 1 when it does not, 2
        // when the switch of user failed. The empty pattern accepts any output.
        EXPECT_EXIT(
            {
                if (c.asUser && !BecomeUser(user))
                    std::exit(2);
                std::exit(platform::MakePrivateFolder(folder) == c.taken ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        struct stat info {};
        // Looks at the entry itself without following a link, and also fails the first row if no
        // folder was made.
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so a
        // folder's 040700 compares as 0700.
        EXPECT_EQ(info.st_mode & 07777, c.after);
    }
}

TEST(PasswordDatabaseTest, TheRealLookupGivesAnAbsoluteFolderOrNone)
{
    // The result depends on the account running the tests, so only its form can be checked. The
    // test for empty comes first, which leaves a first character to look at.
    const std::string home = platform::PasswordDatabaseHome();
    EXPECT_TRUE(home.empty() || home[0] == '/') << home;
}

} // namespace
