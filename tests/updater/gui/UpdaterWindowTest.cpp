// The updater's window on the simulated unit, under Xvfb: real clicks, real panels, virtual time.
#include "../UpdaterFixture.h"
#include "platform/Clock.h"
#include "platform/Restart.h"
#include "platform/SimulatedWorld.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDriverControl.h"
#include "sim/SimRestart.h"
#include "updater/wx/AlertPanel.h"
#include "updater/wx/UpdaterApp.h"
#include "updater/wx/UpdaterFrame.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Generous bounds on waits for events; a passing run takes a fraction of them.
constexpr auto kEventLimit = 20s;
constexpr auto kPanelLimit = 10s;
constexpr int kAnswerTickMs = 50;
constexpr uint16_t kScenarioSerial = 0x0042;

// Runs the event loop until `done` holds; false when it did not within `limit`.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kEventLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loop->DispatchTimeout(10);
        loop->ProcessIdle();
    }
    return true;
}

// Moves the pointer to the middle of `window` and clicks, as a user would.
void Click(wxWindow* window)
{
    wxUIActionSimulator pointer;
    const wxRect rect = window->GetScreenRect();
    pointer.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    pointer.MouseClick();
}

// Acts on each alert panel that shows, from inside the panel's modal loop. A panel still up well
// after the act is ended, and counted, so a lost click fails the test instead of hanging it.
class AlertAnswerer final : public wxTimer {
public:
    explicit AlertAnswerer(std::function<void(AlertPanel&)> act) : mAct(std::move(act)) { Start(kAnswerTickMs); }

    void Notify() override
    {
        AlertPanel* panel = ShownPanel();
        if (!panel) {
            mActedOn = nullptr;
            return;
        }
        if (panel != mActedOn) {
            mActedOn = panel;
            mActedAt = std::chrono::steady_clock::now();
            mMessages.push_back(panel->Message());
            mTitles.push_back(std::string(panel->GetTitle().utf8_str()));
            mAct(*panel);
        } else if (std::chrono::steady_clock::now() - mActedAt > kPanelLimit) {
            ++mGaveUp;
            panel->EndModal(wxID_ABORT);
        }
    }

    const std::vector<std::string>& Messages() const { return mMessages; }
    const std::vector<std::string>& Titles() const { return mTitles; }
    int GaveUp() const { return mGaveUp; }

private:
    static AlertPanel* ShownPanel()
    {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* panel = dynamic_cast<AlertPanel*>(window);
            if (panel && panel->IsModal() && panel->IsShownOnScreen())
                return panel;
        }
        return nullptr;
    }

    std::function<void(AlertPanel&)> mAct;
    AlertPanel* mActedOn = nullptr;  // not owned
    std::chrono::steady_clock::time_point mActedAt;
    std::vector<std::string> mMessages;
    std::vector<std::string> mTitles;
    int mGaveUp = 0;
};

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << function.utf8_str() << ": "
                                          << condition.utf8_str() << " " << message.utf8_str();
}

} // namespace

TEST(UpdaterWindow, AClickOnUpdateLoadsTheSimulatedUnitsFirmwareAndRestartNowAsksForARestart)
{
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    platform::sim::SimRestart restart;
    platform::ScopedRestart useRestart(restart);
    // The unit of the scenario main() names, as the program's start built its world from it.
    const std::string unitDir =
        platform::sim::UnitStateDir(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, kScenarioSerial));

    ASSERT_TRUE(wxTheApp->CallOnInit());
    UpdaterFrame* frame = static_cast<UpdaterApp*>(wxTheApp)->Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen() && frame->UpdateButton()->IsShownOnScreen(); }));
    EXPECT_EQ(frame->StatusText(), "Click 'Update' to update your Corvane Deck's firmware");
    EXPECT_FALSE(frame->ProgressBar()->IsShown());
    EXPECT_EQ(platform::sim::ReadFirmwareVersionFile(unitDir, 0x01040118), 0x01040118u);
    // The program runs on the simulated world: its window and its panels say so.
    EXPECT_EQ(std::string(frame->GetTitle().utf8_str()), "Corvane Deck Updater (simulated unit)");

    AlertAnswerer answerer([](AlertPanel& panel) { Click(wxWindow::FindWindowByLabel("Restart now", &panel)); });
    Click(frame->UpdateButton());
    ASSERT_TRUE(PumpUntil([&] {
        return frame->StatusText() == "Firmware update completed successfully!" && frame->QuitButton()->IsEnabled();
    })) << frame->StatusText();

    EXPECT_EQ(answerer.Messages(), std::vector<std::string>{"Update completed!  Your computer needs to be restarted "
                                                            "before you can use your Corvane Deck."});
    EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Firmware Update (simulated unit)"});
    EXPECT_EQ(answerer.GaveUp(), 0);
    EXPECT_EQ(restart.Requests(), 1u);
    EXPECT_FALSE(frame->UpdateButton()->IsEnabled());
    EXPECT_TRUE(frame->ProgressBar()->IsShown());
    EXPECT_EQ(frame->ProgressBar()->GetRange(), 0x30001);
    EXPECT_EQ(frame->ProgressBar()->GetValue(), 0x30001);
    EXPECT_EQ(platform::sim::ReadFirmwareVersionFile(unitDir, 0), 0x01050000u);

    Click(frame->QuitButton());
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
}

// The window over a unit of its own, simulated drivers and a clock that can hold a wait on the worker.
class UpdaterWindowWaits : public ::testing::Test {
protected:
    static constexpr uint32_t kImageVersion = 0x01050000;  // the build's DeckXL image

    void StartWithUnitAt(uint32_t version)
    {
        drivers.ClearCalls();
        const std::string dir = scratch.Path() + "/unit";
        ASSERT_TRUE(platform::sim::WriteFirmwareVersionFile(dir, version));
        unit = bus.AddUnit(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042), dir);
        ASSERT_TRUE(wxTheApp->CallOnInit());
        frame = static_cast<UpdaterApp*>(wxTheApp)->Frame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen() && frame->UpdateButton()->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        clock.Release();
        if (!wxTopLevelWindows.IsEmpty() && frame) {
            frame->Close(true);
            PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
        }
    }

    // Runs the events already waiting, so a change they would make has been made.
    static bool PumpWaitingEvents()
    {
        bool ran = false;
        wxTheApp->CallAfter([&] { ran = true; });
        return PumpUntil([&] { return ran; });
    }
    // The window draws again: a paint reaches its panel after a refresh.
    bool Repaints()
    {
        wxWindow* panel = frame->UpdateButton()->GetParent();
        int paints = 0;
        auto count = [&](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        };
        panel->Bind(wxEVT_PAINT, count);
        panel->Refresh();
        const bool painted = PumpUntil([&] { return paints > 0; });
        panel->Unbind(wxEVT_PAINT, count);
        return painted;
    }
    size_t Loads() const { return CountCalls(drivers.Calls(), platform::sim::SimDriverControl::Call::Load); }

    ScratchDir scratch;
    RecordingClock clock;
    platform::ScopedClock useClock{clock};
    platform::sim::SimFireWireDevices bus;
    platform::ScopedFireWireDevices useBus{bus};
    // The process's own, which the simulated start installs: the process's downloader keeps the rights it
    // was given there.
    platform::sim::SimDriverControl& drivers = platform::sim::SimDriverControl::Default();
    platform::sim::SimRestart restart;
    platform::ScopedRestart useRestart{restart};
    std::shared_ptr<platform::sim::SimBootLoader> unit;
    UpdaterFrame* frame = nullptr;  // not owned
};

TEST_F(UpdaterWindowWaits, WhileTheyRunTheButtonsAreOffTheStepIsNamedAndUpdateCancelledStaysUp)
{
    StartWithUnitAt(kImageVersion);
    clock.HoldAt([](uint64_t) { return true; });
    AlertAnswerer answerer([this](AlertPanel& panel) {
        clock.HoldAt([](uint64_t) { return true; });
        Click(wxWindow::FindWindowByLabel("Skip update", &panel));
    });
    Click(frame->UpdateButton());

    // The drivers are being unloaded for the open.
    ASSERT_TRUE(PumpUntil([&] { return clock.Held(); }, 3s)) << frame->StatusText() << " sleeps " << clock.SleepsMs().size();
    EXPECT_FALSE(frame->UpdateButton()->IsEnabled());
    EXPECT_FALSE(frame->QuitButton()->IsEnabled());
    EXPECT_EQ(frame->StatusText(), "Opening device...");
    EXPECT_TRUE(Repaints());
    clock.Release();

    // "Skip update": the panel has gone while the unit is closed and the drivers come back.
    ASSERT_TRUE(PumpUntil([&] { return clock.Held(); }));
    EXPECT_EQ(answerer.Messages(),
              std::vector<std::string>{"Your firmware is already up to date - do you want to skip the update?"});
    EXPECT_FALSE(frame->UpdateButton()->IsEnabled());
    EXPECT_FALSE(frame->QuitButton()->IsEnabled());
    EXPECT_EQ(frame->StatusText(), "Closing device...");
    EXPECT_TRUE(Repaints());
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_FALSE(dynamic_cast<AlertPanel*>(window) && window->IsShownOnScreen()) << "the panel is still up";
    clock.Release();

    ASSERT_TRUE(PumpUntil([&] { return frame->QuitButton()->IsEnabled(); }));
    ASSERT_TRUE(PumpWaitingEvents());
    EXPECT_EQ(frame->StatusText(), "Update cancelled");
    EXPECT_TRUE(frame->IsShownOnScreen()) << "readable until the user quits";
    EXPECT_FALSE(frame->UpdateButton()->IsEnabled());
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_EQ(Loads(), 3u);
    EXPECT_EQ(clock.CreatorSleeps(), 0u) << "no wait ran on the main thread";
    EXPECT_EQ(answerer.GaveUp(), 0);

    Click(frame->QuitButton());
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
}

TEST_F(UpdaterWindowWaits, ASignalDuringTheDownloadIsRefusedOnScreenThenCarriedOutWhenItEnds)
{
    StartWithUnitAt(0x01040118);
    // Held in the wait after the end request.
    clock.HoldAt([](uint64_t ms) { return ms == 4000; });
    AlertAnswerer answerer([](AlertPanel& panel) { Click(wxWindow::FindWindowByLabel("Restart later", &panel)); });
    Click(frame->UpdateButton());
    ASSERT_TRUE(PumpUntil([&] { return clock.Held() && frame->StatusText() == "Finishing firmware update..."; }));

    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame->NoticeText().empty(); }));
    EXPECT_EQ(frame->NoticeText(), "The updater cannot quit while the firmware is being updated.");
    ASSERT_EQ(raise(SIGINT), 0);
    ASSERT_TRUE(PumpWaitingEvents());
    EXPECT_TRUE(frame->IsShownOnScreen());
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_EQ(frame->StatusText(), "Finishing firmware update...");
    // What the window shows when it is asked to close; its own handler runs after this one.
    std::string lastStatus;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        lastStatus = frame->StatusText();
        event.Skip();
    });
    clock.Release();

    // No second signal: the window goes once the outcome is shown, without the restart question.
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
    frame = nullptr;
    EXPECT_EQ(lastStatus, "Firmware update completed successfully!");
    EXPECT_TRUE(answerer.Messages().empty());
    EXPECT_EQ(restart.Requests(), 0u);
    EXPECT_EQ(unit->FirmwareVersion(), kImageVersion);
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_EQ(Loads(), 3u);
}

TEST_F(UpdaterWindowWaits, ASignalWhileTheVersionQuestionIsUpEndsItThenClosesTheUnitAndTheProgram)
{
    StartWithUnitAt(kImageVersion);
    AlertAnswerer answerer([](AlertPanel&) { raise(SIGTERM); });
    Click(frame->UpdateButton());

    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
    EXPECT_EQ(answerer.Messages().size(), 1u);
    EXPECT_EQ(answerer.GaveUp(), 0) << "the signal, not the answerer, ended the panel";
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_EQ(Loads(), 3u);
    EXPECT_TRUE(unit->FirmwareStore().empty());
}

TEST_F(UpdaterWindowWaits, ClosingTheWindowAsksWhatASignalAsksRefusedDuringTheDownloadTakenAfterTheChecks)
{
    StartWithUnitAt(0x01040118);
    clock.HoldAt([](uint64_t ms) { return ms == 4000; });
    AlertAnswerer answerer([](AlertPanel& panel) { Click(wxWindow::FindWindowByLabel("Restart later", &panel)); });
    Click(frame->UpdateButton());
    ASSERT_TRUE(PumpUntil([&] { return clock.Held() && frame->StatusText() == "Finishing firmware update..."; }));

    // The close button and Alt+F4 ask as Close() does: the request may be refused.
    EXPECT_FALSE(frame->Close());
    ASSERT_TRUE(PumpWaitingEvents());
    EXPECT_EQ(frame->NoticeText(), "The updater cannot quit while the firmware is being updated.");
    EXPECT_TRUE(frame->IsShownOnScreen());
    EXPECT_FALSE(frame->IsBeingDeleted());
    clock.Release();
    ASSERT_TRUE(PumpUntil([&] {
        return frame->StatusText() == "Firmware update completed successfully!" && frame->QuitButton()->IsEnabled();
    }));
    EXPECT_EQ(frame->NoticeText(), "");
    EXPECT_EQ(unit->FirmwareVersion(), kImageVersion);
    EXPECT_TRUE(frame->IsShownOnScreen()) << "the refused close did not come back after the download";
    frame->Close();
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
}

TEST_F(UpdaterWindowWaits, ClosingTheWindowDuringTheChecksEndsThemClosesTheUnitAndThenTheWindow)
{
    StartWithUnitAt(kImageVersion);
    clock.HoldAt([](uint64_t) { return true; });
    AlertAnswerer answerer([](AlertPanel&) { ADD_FAILURE() << "no question after the close"; });
    Click(frame->UpdateButton());
    ASSERT_TRUE(PumpUntil([&] { return clock.Held(); }, 3s)) << frame->StatusText();
    EXPECT_EQ(frame->StatusText(), "Opening device...");

    EXPECT_FALSE(frame->Close());
    ASSERT_TRUE(PumpWaitingEvents());
    EXPECT_TRUE(frame->IsShownOnScreen()) << "the running step finishes first";
    EXPECT_EQ(frame->NoticeText(), "");
    clock.Release();

    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
    EXPECT_TRUE(answerer.Messages().empty());
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_TRUE(unit->FirmwareStore().empty());
}

struct PanelCase {
    const char* name;
    std::function<void(AlertPanel&)> act;
    AlertAnswer answer;
};

void PrintTo(const PanelCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlertPanels : public ::testing::TestWithParam<PanelCase> {};

TEST_P(AlertPanels, OnlyAButtonGivesItsAnswerAndEscapeOrCloseDismiss)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    parent->Show();
    {
        AlertAnswerer answerer(GetParam().act);
        AlertPanel panel(parent, "Firmware Update", "Do you want to downgrade your device's firmware?",
                         "Keep firmware", "Downgrade");
        EXPECT_EQ(panel.GetTitle(), "Firmware Update");
        EXPECT_EQ(panel.Run(), GetParam().answer);
        EXPECT_EQ(answerer.GaveUp(), 0);
    }
    parent->Destroy();
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(
    UpdaterWindow, AlertPanels,
    ::testing::Values(
        PanelCase{"DefaultButton", [](AlertPanel& p) { Click(wxWindow::FindWindowByLabel("Keep firmware", &p)); },
                  AlertAnswer::DefaultButton},
        PanelCase{"AlternateButton", [](AlertPanel& p) { Click(wxWindow::FindWindowByLabel("Downgrade", &p)); },
                  AlertAnswer::AlternateButton},
        PanelCase{"Escape",
                  [](AlertPanel& p) {
                      wxKeyEvent escape(wxEVT_CHAR_HOOK);
                      escape.m_keyCode = WXK_ESCAPE;
                      escape.SetEventObject(&p);
                      p.GetEventHandler()->ProcessEvent(escape);
                  },
                  AlertAnswer::Dismissed},
        PanelCase{"CloseBox", [](AlertPanel& p) { p.Close(); }, AlertAnswer::Dismissed}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every file of the run, the simulated unit's firmware version included, goes to a folder of its own.
    ScratchDir state;
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    // Its world is the scenario CORVANE_SIM names, as the control panel's is: one XL of our own serial.
    WriteAll(state.File("one-xl.scenario"), "unit model=XL serial=0x0042\n");
    setenv(platform::kSimulationVariable, state.File("one-xl.scenario").c_str(), 1);
    wxApp::SetInstance(new UpdaterApp);
    // The program runs on the simulated world.
    char simulate[] = "--simulate";
    int toolkitArgc = 2;
    char* toolkitArgv[] = {argv[0], simulate, nullptr};
    if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
        std::fprintf(stderr, "cannot start wx: is there a display?\n");
        return 1;
    }
    wxSetAssertHandler(&FailOnAssert);
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
