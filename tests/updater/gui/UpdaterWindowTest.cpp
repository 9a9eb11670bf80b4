// The updater's window on the simulated unit, under Xvfb: real clicks, real panels, virtual time.
#include "../UpdaterFixture.h"
#include "platform/Clock.h"
#include "platform/Restart.h"
#include "platform/sim/SimBootLoader.h"
#include "updater/wx/AlertPanel.h"
#include "updater/wx/UpdaterApp.h"
#include "updater/wx/UpdaterFrame.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Generous bounds on waits for events; a passing run takes a fraction of them.
constexpr auto kEventLimit = 20s;
constexpr auto kPanelLimit = 10s;
constexpr int kAnswerTickMs = 50;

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
            mAct(*panel);
        } else if (std::chrono::steady_clock::now() - mActedAt > kPanelLimit) {
            ++mGaveUp;
            panel->EndModal(wxID_ABORT);
        }
    }

    const std::vector<std::string>& Messages() const { return mMessages; }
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
    platform::SimRestart restart;
    platform::ScopedRestart useRestart(restart);
    const std::string unitDir =
        platform::sim::UnitStateDir(platform::sim::MakeUnitGuid(platform::sim::kGuidModelXL, platform::sim::kSimDefaultSerial));

    ASSERT_TRUE(wxTheApp->CallOnInit());
    UpdaterFrame* frame = static_cast<UpdaterApp*>(wxTheApp)->Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen() && frame->UpdateButton()->IsShownOnScreen(); }));
    EXPECT_EQ(frame->StatusText(), "Click 'Update' to update your Corvane Deck's firmware");
    EXPECT_FALSE(frame->ProgressBar()->IsShown());
    EXPECT_EQ(platform::sim::ReadFirmwareVersionFile(unitDir, 0x01040118), 0x01040118u);

    AlertAnswerer answerer([](AlertPanel& panel) { Click(wxWindow::FindWindowByLabel("Restart now", &panel)); });
    Click(frame->UpdateButton());
    ASSERT_TRUE(PumpUntil([&] {
        return frame->StatusText() == "Firmware update completed successfully!" && frame->QuitButton()->IsEnabled();
    })) << frame->StatusText();

    EXPECT_EQ(answerer.Messages(), std::vector<std::string>{"Update completed!  Your computer needs to be restarted "
                                                            "before you can use your Corvane Deck."});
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
