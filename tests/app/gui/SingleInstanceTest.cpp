// One panel per configuration folder, between real processes: a second launch finds the first whatever
// its runtime folder, and whatever stands in the lock file's place; where nothing can be locked, the panel
// runs and says so. A file that a second launch cannot hand over is never opened by it.
#include "PanelWindowTest.h"
#include "ProcessWindows.h"

#include "app/wx/CorvaneControlApp.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/cmdline.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace panel_test;
using ::testing::HasSubstr;

constexpr const char* kDuplicate = "Another copy of CorvaneControl Deck is already running.";

// The launch in this process, as it is started with `file` (none when empty) as its one argument.
void CommandLine(const std::string& file)
{
    const char* args[] = {"corvane-control-deck", file.c_str(), nullptr};
    wxCmdLineParser parser(file.empty() ? 1 : 2, const_cast<char**>(args));
    App().OnInitCmdLine(parser);
    ASSERT_EQ(parser.Parse(false), 0);
    ASSERT_TRUE(App().OnCmdLineParsed(parser));
}

std::string NotReached(const std::string& file)
{
    return "Another copy of CorvaneControl Deck is already running, but it cannot be reached from here (it may run "
           "in another session, or still be starting), so the mix file \"" + file + "\" was not opened.";
}

std::string ConfigFolder(const std::string& home)
{
    return home + "/config/corvane-control-deck";
}

std::string ConfigLock(const std::string& home)
{
    return ConfigFolder(home) + "/panel.lock";
}

std::string RuntimeLock(const std::string& home)
{
    return home + "/run/corvane-control-deck/panel.lock";
}

// A launch here, with `file`, that must end with one error box saying `message`, building nothing.
void ExpectRefused(const std::string& file, const std::string& message)
{
    CommandLine(file);
    SimFixture unit(OneUnit());
    gui_test::DialogRecorder dialogs(wxID_OK);
    if (App().CallOnInit()) {
        ADD_FAILURE() << "started as a second panel";
        App().OnExit();
        return;
    }
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs.Dialogs()[0].message, message);
    EXPECT_EQ(App().GetController(), nullptr) << "nothing of the object graph was built";
}

// su -, remote sessions and some launchers unset or change $XDG_RUNTIME_DIR; the defaults files the two
// copies would overwrite in turn are the same.
TEST_F(ControlPanelWindowTest, ALaunchWithAnotherRuntimeFolderFindsThePanelAlreadyRunning)
{
    const std::string session = mHome + "/session.cvdck";
    std::ofstream(session) << "mix";
    std::filesystem::create_directories(mHome + "/run-first");
    std::optional<ChildProgram> first;
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", (mHome + "/run-first").c_str());
        first.emplace(std::vector<std::string>{Program(), "--simulate"}, mHome + "/out", mHome + "/err");
    }
    ASSERT_TRUE(first->Started());
    ASSERT_TRUE(gui_test::WaitForProcessWindow(first->Pid(), std::string(), kChildLimitMs)) << ReadAll(mHome + "/err");

    const struct {
        const char* name;
        std::optional<std::string> runtime;   // none: unset
    } cases[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"another folder", mHome + "/run-other"},
    };
    std::filesystem::create_directories(mHome + "/run-other");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
        ExpectRefused("", kDuplicate);
        // The running panel's socket is in its own runtime folder, which this launch does not know: the
        // file is not handed over, and the box says the panel could not be reached; it is never opened
        // here as a second panel.
        ExpectRefused(session, NotReached(session));
    }
    EXPECT_TRUE(first->Running());
}

// The configuration folder itself is locked: whatever lies at the lock file's place, a launch with another
// runtime folder than the running copy's is still kept out.
TEST_F(ControlPanelWindowTest, SomethingElseInTheLockFilesPlaceStillKeepsASecondLaunchOut)
{
    std::filesystem::create_directories(mHome + "/config/corvane-control-deck");
    std::filesystem::create_directories(mHome + "/run-other");
    const std::string session = mHome + "/session.cvdck";
    std::ofstream(session) << "mix";
    std::ofstream(mHome + "/elsewhere") << "";
    const struct {
        const char* name;
        std::function<bool(const std::string& path)> plant;
        bool onlyRoot;   // a file of another user's can only be made by root
    } cases[] = {
        {"a symbolic link", [&](const std::string& p) { return ::symlink((mHome + "/elsewhere").c_str(), p.c_str()) == 0; },
         false},
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, false},
        {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, false},
        {"a file of another user's",
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
             const bool made = fd >= 0 && ::fchown(fd, 65534, 65534) == 0;
             ::close(fd);
             return made;
         },
         true},
    };
    for (const auto& c : cases) {
        if (c.onlyRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ConfigLock(mHome));
        ASSERT_TRUE(c.plant(ConfigLock(mHome)));
        // Another copy, holding the lock where it could take it.
        Child other({Self(), gui_test::kHoldLockSwitch});
        ASSERT_TRUE(other.Started());
        ASSERT_EQ(other.Output(true), gui_test::kLockHeld);
        ScopedEnv runtime("XDG_RUNTIME_DIR", (mHome + "/run-other").c_str());
        ExpectRefused("", kDuplicate);
        ExpectRefused(session, NotReached(session));
    }
}

TEST_F(ControlPanelWindowTest, WhereNoLockCanBeTakenThePanelRunsAndSaysSoOnStandardError)
{
    // A file where the configuration folder belongs: neither it nor a lock file in it can be opened.
    std::filesystem::create_directories(mHome + "/config");
    std::ofstream(ConfigFolder(mHome)) << "";
    std::filesystem::create_directories(RuntimeLock(mHome));
    gui_test::DialogRecorder dialogs(wxID_OK);
    ::testing::internal::CaptureStderr();
    Start(OneUnit());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;
    EXPECT_NE(App().GetController(), nullptr);
    // In the order tried.
    EXPECT_THAT(said, HasSubstr("corvane-control-deck: No lock against a second copy could be taken (\"" +
                                ConfigLock(mHome) + "\": Not a directory; \"" + ConfigFolder(mHome) +
                                "\": Not a directory; \"" + RuntimeLock(mHome) +
                                "\": a folder is in its place); starting all the same, but a second copy would not "
                                "be noticed, and whichever quits last would save its defaults files over the "
                                "other's.\n"));
}

} // namespace
