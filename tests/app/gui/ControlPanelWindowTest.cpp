// The real control panel started on a simulated unit: the window it shows, a click reaching the unit, the
// compact layout, the connection-lost window.
#include "PanelWindowTest.h"
#include "ProcessWindows.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "app/AppController.h"
#include "app/wx/CorvaneControlApp.h"
#include "controls/CorvaneGUI.h"
#include "unit/CorvaneHAL.h"
#include "unit/DebugLog.h"
#include "ZEL/PPlugIn.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"
#include <wx/menu.h>

#include <gtest/gtest.h>
#include <wx/cmdline.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <csignal>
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

namespace {

using namespace panel_test;


// Numbers of the controls that the tests click on. They serve as parameter numbers too, as where
// kShrinkMode is read back through the facade.
constexpr int kIdentifyUnit = 25;
constexpr int kShrinkMode = 39;
constexpr int kExpandMode = 40;
constexpr int kFloatWindowMode = 38;
constexpr int kSelectUnit = 27;
// A click on Identify is recognised by this one write, value 0x801 to coefficient 102, in the
// simulated unit's trace.
constexpr uint32_t kIdentifyCoefficient = 102;
constexpr uint32_t kIdentifyValue = 0x801;

// As the panel is started with `path` as its one argument.
void NameOnTheCommandLine(CorvaneControlApp& app, const std::string& path)
{
    // The parser is told of two arguments; the null at the end is not counted.
    const char* args[] = {"corvane-control-deck", path.c_str(), nullptr};
    wxCmdLineParser parser(2, const_cast<char**>(args));
    app.OnInitCmdLine(parser);
    // Parse gives 0 when the line is accepted, and false keeps it from showing the usage text.
    // OnCmdLineParsed then hands the path to the app, so this helper has to run before Start.
    ASSERT_EQ(parser.Parse(false), 0);
    ASSERT_TRUE(app.OnCmdLineParsed(parser));
}


TEST_F(ControlPanelWindowTest, StartsWithTheFullPanelInTheMainWindowTitledWithTheUnit)
{
    Start(OneUnit());
    EXPECT_TRUE(Main().IsShown());
    // The other two windows already exist at this point and are merely hidden, which is why their
    // state can be asked for.
    EXPECT_FALSE(App().GetFloatFrame()->IsShown());
    EXPECT_FALSE(App().GetConnectionLostFrame()->IsShown());
    EXPECT_EQ(Main().GetPluginGUI(), App().GetNormalGUI());
    EXPECT_EQ(Main().GetClientSize(), wxSize(704, 394));
    // The window tests run the panel on the simulated world, and its titles say so.
    EXPECT_EQ(std::string(Main().GetTitle().utf8_str()), "CorvaneControl Deck - \"Studio A\" ready (simulated unit)");
    // The hidden floating window carries the title too, so it is right as soon as the mixer is
    // handed over.
    EXPECT_EQ(std::string(App().GetFloatFrame()->GetTitle().utf8_str()),
              "CorvaneControl Deck - \"Studio A\" ready (simulated unit)");

    wxMenuBar* bar = Main().GetMenuBar();
    // Stops here if there is no menu bar, since the lines below dereference it.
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
    // Hovering comes first because the tooltip depends on the pointer resting on the control,
    // before a button is pressed.
    MovePointer(identify);
    EXPECT_TRUE(PumpUntil([&] { return Main().GetToolTipText() == "Identify Unit"; }))
        << "tooltip: " << Main().GetToolTipText().utf8_str().data();

    // Drops the accesses of the start and of the hovering, so that the write found below can only
    // follow from the click.
    mSim->ClearTraces();
    ClickOn(App().GetNormalGUI(), kIdentifyUnit);
    EXPECT_TRUE(PumpUntil([&] { return UnitSaw(Write(kIdentifyCoefficient, kIdentifyValue)); }));
}

TEST_F(ControlPanelWindowTest, ShrinkAndExpandSwitchTheMainWindowBetweenFullAndCompactPanels)
{
    Start(OneUnit());
    ClickOn(App().GetNormalGUI(), kShrinkMode);
    // The click is handled by the event loop, so the change is waited for rather than checked at
    // once.
    ASSERT_TRUE(PumpUntil([&] { return Main().GetPluginGUI() == App().GetShrinkGUI(); }));
    EXPECT_EQ(Main().GetClientSize(), wxSize(456, 373));
    EXPECT_EQ(App().GetFloatFrame()->GetCurrentLayout(), App().GetShrinkGUI()) << "the partner follows the choice";

    // Expand is clicked on the compact panel, as that is the one now in the window.
    ClickOn(App().GetShrinkGUI(), kExpandMode);
    ASSERT_TRUE(PumpUntil([&] { return Main().GetPluginGUI() == App().GetNormalGUI(); }));
    EXPECT_EQ(Main().GetClientSize(), wxSize(704, 394));
    // Expanding is stored as the shrink parameter going back to 0, not as a value of its own.
    EXPECT_EQ(App().GetController()->GetFacade()->GetParameter(kShrinkMode), 0.0f);
}

TEST_F(ControlPanelWindowTest, TheFloatButtonHandsTheMixerToTheFloatingWindowAndBack)
{
    Start(OneUnit());
    MyFrame& floating = *App().GetFloatFrame();
    // Taken before the click, while the main window is still visible; the floating window is
    // compared with it afterwards.
    const wxRect mainPlace = Main().GetScreenRect();
    ClickOn(App().GetNormalGUI(), kFloatWindowMode);
    ASSERT_TRUE(PumpUntil([&] { return floating.IsShownOnScreen() && !Main().IsShown(); }));
    EXPECT_EQ(floating.GetPluginGUI(), App().GetNormalGUI());
    // The panel is moved, not copied: the window that gave it up has none.
    EXPECT_EQ(Main().GetPluginGUI(), nullptr);
    EXPECT_EQ(floating.GetClientSize(), wxSize(704, 394));
    EXPECT_EQ(floating.GetScreenRect().GetLeft(), mainPlace.GetLeft());
    EXPECT_EQ(floating.GetScreenRect().GetBottom(), mainPlace.GetBottom()) << "the bottom edges line up";

    // The panel now sits in the floating window, so the click has to be aimed there.
    ClickOn(App().GetNormalGUI(), kFloatWindowMode, &floating);
    ASSERT_TRUE(PumpUntil([&] { return Main().IsShownOnScreen() && !floating.IsShown(); }));
    EXPECT_EQ(Main().GetPluginGUI(), App().GetNormalGUI());
}

TEST_F(ControlPanelWindowTest, TheUnitMenuComesUpOnceAndSwitchesToTheChosenUnit)
{
    SimScenario scenario = OneUnit();
    SimScenario::Unit booth;
    // The second unit is the other model, so the switch must also change the state of the ADAT
    // menu entry checked at the end.
    booth.xl = false;
    booth.serial = 2210;
    booth.name = "Booth";
    scenario.units.push_back(booth);
    Start(scenario);

    // The menu's own loop runs inside the click; keys sent from there choose the second unit.
    int opened = 0;
    int closed = 0;
    Main().Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        // Keys are sent for the first opening alone, so a menu that wrongly opened again would be
        // counted without being answered. CallAfter puts them off until the menu's loop is
        // running. The first Down marks the first entry, the second Down the second, and Return
        // picks it.
        if (++opened == 1) {
            Main().CallAfter([] {
                wxUIActionSimulator keys;
                keys.Char(WXK_DOWN);
                keys.Char(WXK_DOWN);
                keys.Char(WXK_RETURN);
            });
        }
        // Lets the toolkit go on with its own handling of the event.
        event.Skip();
    });
    Main().Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        ++closed;
        event.Skip();
    });
    ClickOn(App().GetNormalGUI(), kSelectUnit);
    // The menu has to be closed before the wait for the new title makes sense, as the choice is
    // acted on after that.
    ASSERT_TRUE(PumpUntil([&] { return closed > 0; }));
    EXPECT_TRUE(PumpUntil([&] { return Main().GetTitle() == "CorvaneControl Deck - \"Booth\" ready (simulated unit)"; }))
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
        // The inner scope closes the stream, so all 4 + 752 = 756 bytes are on disk before the
        // panel opens the file.
        std::ofstream file(path, std::ios::binary);
        const uint8_t oldIdentifier[4] = {101, 0, 0, 0};
        file.write(reinterpret_cast<const char*>(oldIdentifier), sizeof oldIdentifier);
        file.write(std::string(752, '\0').data(), 752);
    }
    NameOnTheCommandLine(App(), path);

    // Must be in place before Start, since the message comes up during it. The recorder answers
    // with OK; a real modal box would wait for a user.
    gui_test::DialogRecorder dialogs(wxID_OK);
    Start(OneUnit());
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs.Dialogs()[0].message,
              "Sorry, but this file is too old, and is no longer supported! We've had to change the file format "
              "to make it more robust and work better! Any new files you create will work ok though.");
}

// A path in the user's UTF-8 reaches the box as the user wrote it, not read byte by byte as Latin-1.
TEST_F(ControlPanelWindowTest, ABoxNamesAFileInTheUsersOwnLetters)
{
    std::filesystem::create_directories(mHome);
    // C3 A4 is one letter in UTF-8 but would be two in Latin-1. The file is never created, which
    // brings up the box that quotes its path.
    const std::string path = mHome + "/Sitzung \xC3\xA4.cvdck";
    NameOnTheCommandLine(App(), path);

    gui_test::DialogRecorder dialogs(wxID_OK);
    Start(OneUnit());
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].message,
              "The mix file \"" + path + "\" could not be read: No such file or directory.");
}

TEST_F(ControlPanelWindowTest, TheAboutBoxNamesTheModelAndItsFirmware)
{
    Start(OneUnit());
    gui_test::DialogRecorder dialogs(wxID_OK);
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    // The event is processed directly, so the box has been shown and answered by the time this
    // returns.
    Main().ProcessWindowEvent(about);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].title, "CorvaneControl Deck (simulated unit)");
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
    EXPECT_EQ(std::string(lost->GetTitle().utf8_str()), "FireWire Connection Lost (simulated unit)");
    // A top-level window with a parent is centred over it: the floating window.
    ASSERT_EQ(lost->GetParent(), App().GetFloatFrame());
    // Both rectangles are in screen coordinates and can be compared. Halving an odd size drops
    // half a pixel, hence the tolerance of 1.
    const wxRect parent = App().GetFloatFrame()->GetScreenRect();
    const wxRect own = lost->GetScreenRect();
    EXPECT_NEAR(own.x + own.width / 2, parent.x + parent.width / 2, 1);
    EXPECT_NEAR(own.y + own.height / 2, parent.y + parent.height / 2, 1);

    // The false means that the close is not forced, so the window may veto it, and Close then
    // returns false.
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
    // The count is taken before asking for the repaint, so the wait ends on an expose that came
    // after it.
    const uint64_t exposes = port.GetPaintStats().exposes;
    port.RepaintAll();
    ASSERT_TRUE(PumpUntil([&] { return port.GetPaintStats().exposes > exposes; }));

    // The baseline is taken once that paint is done; earlier, leftover drawing from the start
    // would be counted against the idle panel.
    const WxWindowPort::PaintStats before = port.GetPaintStats();
    const uint32_t last = controller.GetIdleCount() + 100;
    int dirtyPasses = 0;
    while (controller.GetIdleCount() < last) {
        gui_test::PumpOnce();
        // Adds 1 for each pass that finds the panel dirty. Looking on every pass catches a change
        // as it appears, not just what is left at the end.
        dirtyPasses += App().GetNormalGUI()->IsDirty();
    }
    // Handles what is still queued, so that a refresh requested in the last pass shows up in the
    // counters.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(dirtyPasses, 0);
    EXPECT_EQ(port.GetPaintStats().changes, before.changes) << "the tree was drawn";
    EXPECT_EQ(port.GetPaintStats().refreshes, before.refreshes);
    EXPECT_EQ(port.GetPaintStats().paints, before.paints);
}

TEST_F(ControlPanelWindowTest, ASecondCopyRefusesToStartWithAnErrorBox)
{
    // Runs this test program again with a switch that makes it take the lock. Its output is
    // awaited before going on, so the lock is known to be held.
    Child other({Self(), gui_test::kHoldLockSwitch});
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(other.Output(true), gui_test::kLockHeld);
    // The other copy holds the lock but listens on no socket: a mix file cannot be handed to it either,
    // and the box says that it could not be reached, not that it was asked.
    const std::string session = mHome + "/session.cvdck";
    std::ofstream(session) << "mix";
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"", "Another copy of CorvaneControl Deck is already running."},
        {session.c_str(), "Another copy of CorvaneControl Deck is already running, but it cannot be reached from "
                          "here (it may run in another session, or still be starting), so the mix file \"" +
                              session + "\" was not opened."},
    };
    for (const auto& c : cases) {
        const char* file = c.file;
        SCOPED_TRACE(file);
        const char* args[] = {"corvane-control-deck", file, nullptr};
        // Without a file the count is 1, and the empty second argument is never seen.
        wxCmdLineParser parser(*file ? 2 : 1, const_cast<char**>(args));
        App().OnInitCmdLine(parser);
        ASSERT_EQ(parser.Parse(false), 0);
        ASSERT_TRUE(App().OnCmdLineParsed(parser));

        mSim = std::make_unique<SimFixture>(OneUnit());
        gui_test::DialogRecorder dialogs(wxID_OK);
        // Called directly because the start is expected to fail here, and its false result is what
        // is being checked.
        EXPECT_FALSE(App().CallOnInit());
        ASSERT_EQ(dialogs.Dialogs().size(), 1u);
        EXPECT_EQ(dialogs.Dialogs()[0].title, "Error");
        EXPECT_EQ(dialogs.Dialogs()[0].message, c.message);
        EXPECT_EQ(App().GetController(), nullptr) << "nothing of the object graph was built";
        // Each case makes its own simulated world, so the old one is gone before the next is
        // built.
        mSim.reset();
    }
}

// What the kernel does when it gives a dead process's PID to a new one, to the files the dead one left:
// each file that holds nothing but that PID now names `live`.
void GivePidToAnother(const std::string& folder, pid_t dead, pid_t live)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        // A PID is a few digits long, so anything above 32 bytes is passed over unread.
        if (!entry.is_regular_file(ec) || entry.file_size(ec) > 32)
            continue;
        std::string text = ReadAll(entry.path().string());
        // Cuts trailing blanks, newlines and zero bytes, so "4242\n" becomes "4242". The length 3
        // is spelled out because the literal contains a zero byte. If nothing else is in the file,
        // npos + 1 wraps to 0 and the whole text goes, which matches no PID.
        text.erase(text.find_last_not_of(std::string(" \n\0", 3)) + 1);
        if (text == std::to_string(dead))
            WriteAll(entry.path().string(), std::to_string(live) + "\n");
    }
}

TEST_F(ControlPanelWindowTest, ACopyKilledOutrightDoesNotKeepTheNextStartOutWhateverHasItsPidNow)
{
    ChildProgram killed({Program(), "--simulate"}, mHome + "/out", mHome + "/err");
    ASSERT_TRUE(killed.Started());
    // Once its window is up the copy is fully started, so the files of a running panel are there
    // to be left behind.
    ASSERT_TRUE(gui_test::WaitForProcessWindow(killed.Pid(), std::string(), kChildLimitMs)) << ReadAll(mHome + "/err");
    // SIGKILL cannot be caught, so the copy gets no chance to tidy up.
    ASSERT_TRUE(killed.Signal(SIGKILL));
    int status = -1;
    // The copy has to be gone before its PID is passed on; the status then confirms that the
    // signal ended it.
    ASSERT_TRUE(killed.WaitForEnd(kChildLimitMs, &status));
    ASSERT_TRUE(WIFSIGNALED(status));
    // A process of the same user now runs with the killed copy's PID.
    Child other({"/bin/cat"});
    ASSERT_TRUE(other.Started());
    GivePidToAnother(mHome, killed.Pid(), other.Pid());

    gui_test::DialogRecorder dialogs(wxID_OK);
    Start(OneUnit());
    // The text after << is evaluated only when the check fails, and then there is a first dialog
    // to quote.
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;
    EXPECT_NE(App().GetController(), nullptr);
}

TEST_F(ControlPanelWindowTest, OnlineSupportWithoutABrowserShowsNothingAndLogsOneLine)
{
    // No program on the path can open a page, and nothing handles the page's scheme either.
    const std::string emptyFolder = mHome + "/nothing";
    std::filesystem::create_directories(emptyFolder);
    const char* previousPath = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string savedPath = previousPath ? previousPath : "";
    setenv("PATH", emptyFolder.c_str(), 1);
    std::filesystem::create_directories(mHome + "/config/corvane-control-deck");
    // Names a scheme that nothing is registered for, so neither a browser nor a scheme handler can
    // take the page.
    std::ofstream(mHome + "/config/corvane-control-deck/corvane-control-deck.conf")
        << "CorvaneDeckWebServer=corvane-no-handler://support.example\n";
    Start(OneUnit());
    const std::string log = mHome + "/debug.log";
    // Turned on after the start, so the messages of the start stay out of the file.
    DebugLog::SetLogFilePath(log);
    DebugLog::SetMode(DebugLog::kFile);

    gui_test::DialogRecorder dialogs(wxID_OK);
    wxCommandEvent pick(wxEVT_MENU, MyFrame::kOnlineSupportId);
    Main().GetEventHandler()->ProcessEvent(pick);
    // The toolkit shows what was logged at the next idle time.
    for (int i = 0; i < 3; ++i)
        gui_test::PumpOnce();
    // Brings out messages the toolkit still holds while the recorder is there to catch a box.
    wxLog::FlushActive();
    // The path and the log settings belong to the whole process, so they are put back before the
    // checks.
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
    // The address is the configured server with the page's path added. Comparing the whole vector
    // also makes sure that there is exactly one such line.
    EXPECT_EQ(lines, std::vector<std::string>{"MyFrame::OpenURL() : no browser could be started for "
                                              "corvane-no-handler://support.example/answerbase/category.php?id=4"});
}

} // namespace
