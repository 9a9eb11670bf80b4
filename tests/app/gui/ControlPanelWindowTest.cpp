// The real control panel started on a simulated unit: the window it shows, a click reaching the unit, the
// compact layout, the connection-lost window.
#include "GuiTestSupport.h"
#include "SimFixture.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "app/AppController.h"
#include "app/wx/CorvaneControlApp.h"
#include "controls/CorvaneGUI.h"
#include "unit/CorvaneHAL.h"
#include "unit/DebugLog.h"
#include "ZEL/PPlugIn.h"
#include <wx/menu.h>

#include <gtest/gtest.h>
#include <wx/cmdline.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using gui_test::App;
using gui_test::PumpUntil;
using platform::sim::SimScenario;

namespace {

constexpr int kIdentifyUnit = 25;
constexpr int kShrinkMode = 39;
constexpr int kExpandMode = 40;
constexpr int kFloatWindowMode = 38;
constexpr int kSelectUnit = 27;
constexpr uint32_t kIdentifyCoefficient = 102;
constexpr uint32_t kIdentifyValue = 0x801;

std::atomic<int> g_Homes{0};

SimScenario OneUnit()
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

TEST_F(ControlPanelWindowTest, StartsWithTheFullPanelInTheMainWindowTitledWithTheUnit)
{
    Start(OneUnit());
    EXPECT_TRUE(Main().IsShown());
    EXPECT_FALSE(App().GetFloatFrame()->IsShown());
    EXPECT_FALSE(App().GetConnectionLostFrame()->IsShown());
    EXPECT_EQ(Main().GetPluginGUI(), App().GetNormalGUI());
    EXPECT_EQ(Main().GetClientSize(), wxSize(704, 394));
    EXPECT_EQ(std::string(Main().GetTitle().utf8_str()), "CorvaneControl Deck - \"Studio A\" ready");
    EXPECT_EQ(std::string(App().GetFloatFrame()->GetTitle().utf8_str()),
              "CorvaneControl Deck - \"Studio A\" ready");

    wxMenuBar* bar = Main().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Help");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Hardware");
    EXPECT_TRUE(bar->IsEnabled(MyFrame::kDisableADATsId)) << "the XL model can switch its ADAT inputs off";
    EXPECT_TRUE(bar->IsChecked(MyFrame::kMixingId));
}

TEST_F(ControlPanelWindowTest, AClickOnIdentifyReachesTheUnitAndHoverNamesTheControl)
{
    Start(OneUnit());
    const wxPoint identify = ScreenPointOf(App().GetNormalGUI(), kIdentifyUnit);
    MovePointer(identify);
    EXPECT_TRUE(PumpUntil([&] { return Main().GetToolTipText() == "Identify Unit"; }))
        << "tooltip: " << Main().GetToolTipText().utf8_str().data();

    mSim->ClearTraces();
    ClickOn(App().GetNormalGUI(), kIdentifyUnit);
    EXPECT_TRUE(PumpUntil([&] { return UnitSaw(Write(kIdentifyCoefficient, kIdentifyValue)); }));
}

TEST_F(ControlPanelWindowTest, ShrinkAndExpandSwitchTheMainWindowBetweenFullAndCompactPanels)
{
    Start(OneUnit());
    ClickOn(App().GetNormalGUI(), kShrinkMode);
    ASSERT_TRUE(PumpUntil([&] { return Main().GetPluginGUI() == App().GetShrinkGUI(); }));
    EXPECT_EQ(Main().GetClientSize(), wxSize(456, 373));
    EXPECT_EQ(App().GetFloatFrame()->GetCurrentLayout(), App().GetShrinkGUI()) << "the partner follows the choice";

    ClickOn(App().GetShrinkGUI(), kExpandMode);
    ASSERT_TRUE(PumpUntil([&] { return Main().GetPluginGUI() == App().GetNormalGUI(); }));
    EXPECT_EQ(Main().GetClientSize(), wxSize(704, 394));
    EXPECT_EQ(App().GetController()->GetFacade()->GetParameter(kShrinkMode), 0.0f);
}

TEST_F(ControlPanelWindowTest, TheFloatButtonHandsTheMixerToTheFloatingWindowAndBack)
{
    Start(OneUnit());
    MyFrame& floating = *App().GetFloatFrame();
    const wxRect mainPlace = Main().GetScreenRect();
    ClickOn(App().GetNormalGUI(), kFloatWindowMode);
    ASSERT_TRUE(PumpUntil([&] { return floating.IsShownOnScreen() && !Main().IsShown(); }));
    EXPECT_EQ(floating.GetPluginGUI(), App().GetNormalGUI());
    EXPECT_EQ(Main().GetPluginGUI(), nullptr);
    EXPECT_EQ(floating.GetClientSize(), wxSize(704, 394));
    EXPECT_EQ(floating.GetScreenRect().GetLeft(), mainPlace.GetLeft());
    EXPECT_EQ(floating.GetScreenRect().GetBottom(), mainPlace.GetBottom()) << "the bottom edges line up";

    ClickOn(App().GetNormalGUI(), kFloatWindowMode, &floating);
    ASSERT_TRUE(PumpUntil([&] { return Main().IsShownOnScreen() && !floating.IsShown(); }));
    EXPECT_EQ(Main().GetPluginGUI(), App().GetNormalGUI());
}

TEST_F(ControlPanelWindowTest, TheUnitMenuComesUpOnceAndSwitchesToTheChosenUnit)
{
    SimScenario scenario = OneUnit();
    SimScenario::Unit booth;
    booth.xl = false;
    booth.serial = 2210;
    booth.name = "Booth";
    scenario.units.push_back(booth);
    Start(scenario);

    // The menu's own loop runs inside the click; keys sent from there choose the second unit.
    int opened = 0;
    int closed = 0;
    Main().Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (++opened == 1) {
            Main().CallAfter([] {
                wxUIActionSimulator keys;
                keys.Char(WXK_DOWN);
                keys.Char(WXK_DOWN);
                keys.Char(WXK_RETURN);
            });
        }
        event.Skip();
    });
    Main().Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        ++closed;
        event.Skip();
    });
    ClickOn(App().GetNormalGUI(), kSelectUnit);
    ASSERT_TRUE(PumpUntil([&] { return closed > 0; }));
    EXPECT_TRUE(PumpUntil([&] { return Main().GetTitle() == "CorvaneControl Deck - \"Booth\" ready"; }))
        << Main().GetTitle().utf8_str().data();
    EXPECT_EQ(opened, 1) << "the button acted once, though the menu ran a loop inside its action";
    EXPECT_EQ(mSim->World().UnitGUID(1), CorvaneHAL::Instance()->mGUID);
    EXPECT_FALSE(Main().GetMenuBar()->IsEnabled(MyFrame::kDisableADATsId)) << "the SL model has no such switch";
}

TEST_F(ControlPanelWindowTest, AMixFileNamedOnTheCommandLineIsLoadedWithItsMessages)
{
    // A file of the old format: only its identifier differs.
    std::filesystem::create_directories(mHome);
    const std::string path = mHome + "/Old Session.cvdck";
    {
        std::ofstream file(path, std::ios::binary);
        const uint8_t oldIdentifier[4] = {101, 0, 0, 0};
        file.write(reinterpret_cast<const char*>(oldIdentifier), sizeof oldIdentifier);
        file.write(std::string(752, '\0').data(), 752);
    }
    const char* args[] = {"corvane-control-deck", path.c_str(), nullptr};
    wxCmdLineParser parser(2, const_cast<char**>(args));
    App().OnInitCmdLine(parser);
    ASSERT_EQ(parser.Parse(false), 0);
    ASSERT_TRUE(App().OnCmdLineParsed(parser));

    gui_test::DialogRecorder dialogs(wxID_OK);
    Start(OneUnit());
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs.Dialogs()[0].message,
              "Sorry, but this file is too old, and is no longer supported! We've had to change the file format "
              "to make it more robust and work better! Any new files you create will work ok though.");
}

TEST_F(ControlPanelWindowTest, TheAboutBoxNamesTheModelAndItsFirmware)
{
    Start(OneUnit());
    gui_test::DialogRecorder dialogs(wxID_OK);
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    Main().ProcessWindowEvent(about);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].title, "CorvaneControl Deck");
    EXPECT_EQ(dialogs.Dialogs()[0].message, "CorvaneControl Deck Version 2.3.8404\n\n"
                                            "Corvane Deck XL firmware Version 1.2.300\n"
                                            "\n\nCorvaneControl Deck for Linux");
}

TEST_F(ControlPanelWindowTest, WithoutAUnitTheConnectionLostWindowComesUpCentredAndRefusesToClose)
{
    Start(SimScenario{});
    wxPluginGUIFrame* lost = App().GetConnectionLostFrame();
    ASSERT_TRUE(PumpUntil([&] { return lost->IsShown(); }));
    EXPECT_EQ(lost->GetClientSize(), wxSize(300, 56));
    EXPECT_EQ(std::string(lost->GetTitle().utf8_str()), "FireWire Connection Lost");
    // A top-level window with a parent is centred over it: the floating window.
    ASSERT_EQ(lost->GetParent(), App().GetFloatFrame());
    const wxRect parent = App().GetFloatFrame()->GetScreenRect();
    const wxRect own = lost->GetScreenRect();
    EXPECT_NEAR(own.x + own.width / 2, parent.x + parent.width / 2, 1);
    EXPECT_NEAR(own.y + own.height / 2, parent.y + parent.height / 2, 1);

    EXPECT_FALSE(lost->Close(false)) << "the close is vetoed";
    EXPECT_TRUE(lost->IsShown());
}

TEST_F(ControlPanelWindowTest, AnIdlePanelDrawsAndPaintsNothingAcrossAHundredHeartbeats)
{
    Start(OneUnit());
    AppController& controller = *App().GetController();
    // Two refreshes show what the unit reports: the source and status, then the lock read for that source.
    const uint32_t settled = controller.GetIdleCount() + 16;
    ASSERT_TRUE(PumpUntil([&] { return controller.GetIdleCount() >= settled; }));
    // One whole paint takes whatever was still to be shown.
    WxWindowPort& port = Main().GetWindowPort();
    const uint64_t exposes = port.GetPaintStats().exposes;
    port.RepaintAll();
    ASSERT_TRUE(PumpUntil([&] { return port.GetPaintStats().exposes > exposes; }));

    const WxWindowPort::PaintStats before = port.GetPaintStats();
    const uint32_t last = controller.GetIdleCount() + 100;
    int dirtyPasses = 0;
    while (controller.GetIdleCount() < last) {
        gui_test::PumpOnce();
        dirtyPasses += App().GetNormalGUI()->IsDirty();
    }
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(dirtyPasses, 0);
    EXPECT_EQ(port.GetPaintStats().changes, before.changes) << "the tree was drawn";
    EXPECT_EQ(port.GetPaintStats().refreshes, before.refreshes);
    EXPECT_EQ(port.GetPaintStats().paints, before.paints);
}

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

std::string Self()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The control panel itself, built beside this test program.
std::string Program()
{
    return (std::filesystem::path(Self()).parent_path() / "corvane-control-deck").string();
}

constexpr int kLevel = 62;
constexpr int kSampleRate = 41;
constexpr int kInputMute3 = 106;
// A child under the sanitizers starts the toolkit slowly.
constexpr int kChildLimitMs = 60000;

TEST_F(ControlPanelWindowTest, ASecondCopyRefusesToStartWithAnErrorBox)
{
    const std::string stateDir = mHome + "/state/corvane-control-deck";
    std::filesystem::create_directories(stateDir);
    Child other({Self(), gui_test::kHoldLockSwitch, stateDir});
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(other.Output(true), gui_test::kLockHeld);
    // The other copy holds the lock but answers on no socket: a mix file cannot be handed to it either.
    const std::string session = mHome + "/session.cvdck";
    std::ofstream(session) << "mix";

    for (const char* file : {"", session.c_str()}) {
        SCOPED_TRACE(file);
        const char* args[] = {"corvane-control-deck", file, nullptr};
        wxCmdLineParser parser(*file ? 2 : 1, const_cast<char**>(args));
        App().OnInitCmdLine(parser);
        ASSERT_EQ(parser.Parse(false), 0);
        ASSERT_TRUE(App().OnCmdLineParsed(parser));

        mSim = std::make_unique<SimFixture>(OneUnit());
        gui_test::DialogRecorder dialogs(wxID_OK);
        EXPECT_FALSE(App().CallOnInit());
        ASSERT_EQ(dialogs.Dialogs().size(), 1u);
        EXPECT_EQ(dialogs.Dialogs()[0].title, "Error");
        EXPECT_EQ(dialogs.Dialogs()[0].message, "Another copy of CorvaneControl Deck is already running.");
        EXPECT_EQ(App().GetController(), nullptr) << "nothing of the object graph was built";
        mSim.reset();
    }
}

class HandOverTest : public ControlPanelWindowTest {
protected:
    // The panel runs with a mix file of its own saved (level 0.25, input 3 muted), then set otherwise.
    void StartWithSavedSession()
    {
        Start(OneUnit());
        PPlugIn& facade = Facade();
        // The heartbeat has given the selector the unit's rate, so the file asks no rate question.
        ASSERT_TRUE(PumpUntil([&] { return facade.GetParameterReal(kSampleRate) == 1.0f; }));
        facade.SetParameter(kLevel, 0.25f);
        facade.SetParameter(kInputMute3, 1.0f);
        ASSERT_TRUE(App().GetController()->SaveMixFile(SessionPath(), 102));
        facade.SetParameter(kLevel, 0.75f);
        facade.SetParameter(kInputMute3, 0.0f);
    }
    std::string SessionPath() const { return mHome + "/" + kSessionName; }
    PPlugIn& Facade() { return *App().GetController()->GetFacade(); }
    // The panel here keeps answering while the child runs.
    int UntilExited(Child& child)
    {
        int status = -1;
        EXPECT_TRUE(PumpUntil([&] { return child.HasExited(&status); }, kChildLimitMs));
        return status;
    }

    static constexpr const char* kSessionName = "Desk Session.cvdck";
};

TEST_F(HandOverTest, ASecondLaunchHandsItsMixFileToTheRunningPanelAndEndsQuietly)
{
    StartWithSavedSession();
    const std::string socket = mHome + "/run/corvane-control-deck/panel.socket";
    struct stat info {};
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat((mHome + "/run/corvane-control-deck").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Named relative to the second launch's working folder, as a file manager may.
    gui_test::DialogRecorder dialogs(wxID_YES);
    Child second({Program(), kSessionName}, mHome);
    ASSERT_TRUE(second.Started());
    const int status = UntilExited(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
    EXPECT_EQ(Facade().GetParameter(kInputMute3), 1.0f);
    EXPECT_EQ(Main().GetPluginGUI(), App().GetNormalGUI()) << "the mixer is back in the window in use";
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;

    App().OnExit();
    mStarted = false;
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the panel";
}

TEST_F(HandOverTest, ThePanelDropsMalformedHandOversAndTakesOnlyAnExistingFile)
{
    StartWithSavedSession();
    gui_test::DialogRecorder dialogs(wxID_YES);
    Child client({Self(), gui_test::kSendToPanelSwitch, SessionPath(), mHome});
    ASSERT_TRUE(client.Started());
    const int status = UntilExited(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // A wrong topic is refused; relative, too long, with a NUL, missing, a folder, as text, under another
    // item and as a command are dropped; the file itself is taken.
    EXPECT_EQ(client.Output(), "x000000001\n");
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
    EXPECT_TRUE(Main().IsShown());
}

TEST_F(ControlPanelWindowTest, OnlineSupportWithoutABrowserShowsNothingAndLogsOneLine)
{
    // No program on the path can open a page, and nothing handles the page's scheme either.
    const std::string emptyFolder = mHome + "/nothing";
    std::filesystem::create_directories(emptyFolder);
    const char* previousPath = std::getenv("PATH");
    const std::string savedPath = previousPath ? previousPath : "";
    setenv("PATH", emptyFolder.c_str(), 1);
    std::filesystem::create_directories(mHome + "/config/corvane-control-deck");
    std::ofstream(mHome + "/config/corvane-control-deck/corvane-control-deck.conf")
        << "CorvaneDeckWebServer=corvane-no-handler://support.example\n";
    Start(OneUnit());
    const std::string log = mHome + "/debug.log";
    DebugLog::SetLogFilePath(log);
    DebugLog::SetMode(DebugLog::kFile);

    gui_test::DialogRecorder dialogs(wxID_OK);
    wxCommandEvent pick(wxEVT_MENU, MyFrame::kOnlineSupportId);
    Main().GetEventHandler()->ProcessEvent(pick);
    // The toolkit shows what was logged at the next idle time.
    for (int i = 0; i < 3; ++i)
        gui_test::PumpOnce();
    wxLog::FlushActive();
    setenv("PATH", savedPath.c_str(), 1);
    DebugLog::SetMode(DebugLog::kOff);
    DebugLog::SetLogFilePath(std::string());

    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;
    // The heartbeat logs too; of the page there is one line.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find("OpenURL") != std::string::npos)
            lines.push_back(line);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"MyFrame::OpenURL() : no browser could be started for "
                                              "corvane-no-handler://support.example/answerbase/category.php?id=4"});
}

} // namespace