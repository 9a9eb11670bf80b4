// The real control panel started on a simulated unit in folders of each test's own, and other processes a
// window test starts: what the window tests of the panel share.
#pragma once

#include "GuiTestSupport.h"
#include "tests/support/SimFixture.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "app/wx/CorvaneControlApp.h"
#include "controls/CorvaneGUI.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panel_test {

using gui_test::App;
using gui_test::PumpUntil;
using platform::sim::SimScenario;

inline std::atomic<int> g_Homes{0};

// A child under the sanitizers starts the toolkit slowly.
constexpr int kChildLimitMs = 60000;

inline SimScenario OneUnit()
{
    SimScenario scenario;
    SimScenario::Unit unit;
    unit.xl = true;
    unit.serial = 42;
    unit.rate = 44100;
    unit.name = "Studio A";
    unit.firmware = 0x0102012C; // 1.2.300
    scenario.units.push_back(unit);
    return scenario;
}

class ControlPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gui_test::HasDisplay())
            GTEST_SKIP() << "no display";
        // Each start gets folders of its own, so no defaults file or lock carries over.
        mHome = ::testing::TempDir() + "corvane-gui-" + std::to_string(::getpid()) + "-" +
                std::to_string(g_Homes++);
        setenv("XDG_CONFIG_HOME", (mHome + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (mHome + "/state").c_str(), 1);
        std::filesystem::create_directories(mHome + "/run");
        setenv("XDG_RUNTIME_DIR", (mHome + "/run").c_str(), 1);
    }

    void TearDown() override
    {
        if (mStarted)
            App().OnExit();
        mSim.reset();
        if (!mHome.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(mHome, ec);
        }
    }

    void Start(const SimScenario& scenario)
    {
        mSim = std::make_unique<SimFixture>(scenario);
        ASSERT_TRUE(App().CallOnInit());
        mStarted = true;
        ASSERT_TRUE(PumpUntil([] { return App().GetMainFrame()->IsShownOnScreen(); }));
    }

    MyFrame& Main() { return *App().GetMainFrame(); }

    // Where the first view bound to `parameter` lies on the screen, in the window showing it: its centre.
    wxPoint ScreenPointOf(PluginGUI* gui, int parameter, wxWindow* window = nullptr)
    {
        const std::vector<ParameterLink>& links = gui->GetLinks(parameter);
        EXPECT_FALSE(links.empty()) << "nothing bound to " << parameter;
        if (links.empty())
            return wxPoint();
        Rect rect;
        gui->GetView(int(links[0].view))->GetRect(&rect);
        return (window ? window : &Main())
            ->ClientToScreen(wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }

    void MovePointer(const wxPoint& to)
    {
        wxUIActionSimulator pointer;
        pointer.MouseMove(to);
        ASSERT_TRUE(PumpUntil([&] { return wxGetMouseState().GetPosition() == to; }));
    }

    void ClickOn(PluginGUI* gui, int parameter, wxWindow* window = nullptr)
    {
        ASSERT_TRUE(PumpUntil([&] { return !gui->IsDirty(); }));
        MovePointer(ScreenPointOf(gui, parameter, window));
        wxUIActionSimulator pointer;
        pointer.MouseClick();
    }

    bool UnitSaw(const CoeffAccess& access)
    {
        const std::vector<CoeffAccess> seen = mSim->Accesses();
        return std::find(seen.begin(), seen.end(), access) != seen.end();
    }

    std::string mHome;
    std::unique_ptr<SimFixture> mSim;
    bool mStarted = false;
};

// Another process of the test's: its standard input and output are pipes of the test's own. The input is
// closed, and the process waited for, when the object goes.
class Child {
public:
    // `dir`: the child's working folder; empty keeps the test's.
    explicit Child(std::vector<std::string> args, const std::string& dir = std::string())
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        if (!dir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        mInput = toChild[1];
        mOutput = fromChild[0];
    }
    ~Child()
    {
        if (mInput >= 0)
            ::close(mInput);
        if (mOutput >= 0)
            ::close(mOutput);
        if (mPid > 0 && !mExited)
            ::waitpid(mPid, nullptr, 0);
    }
    bool Started() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }
    // Everything the child wrote before it closed its output (or, with `line`, up to its first line end).
    std::string Output(bool line = false)
    {
        std::string text;
        char c = 0;
        while (::read(mOutput, &c, 1) == 1 && !(line && c == '\n'))
            text += c;
        return text;
    }
    // Without waiting: true once the child has ended, with its exit status in `status`.
    bool HasExited(int* status)
    {
        if (!mExited && mPid > 0 && ::waitpid(mPid, &mStatus, WNOHANG) == mPid)
            mExited = true;
        *status = mStatus;
        return mExited;
    }

private:
    pid_t mPid = 0;
    int mInput = -1;
    int mOutput = -1;
    bool mExited = false;
    int mStatus = -1;
};

inline std::string Self()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The control panel itself, built beside this test program.
inline std::string Program()
{
    return (std::filesystem::path(Self()).parent_path() / "corvane-control-deck").string();
}

} // namespace panel_test
