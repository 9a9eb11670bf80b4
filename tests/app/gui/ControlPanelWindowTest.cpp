// The real control panel started on a simulated unit: the window it shows, a click reaching the unit, the
// compact layout, the connection-lost window.
#include "GuiTestSupport.h"
#include "SimFixture.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "app/AppController.h"
#include "app/wx/CorvaneControlApp.h"
#include "controls/CorvaneGUI.h"
#include "ZEL/PPlugIn.h"
#include <wx/menu.h>

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using gui_test::App;
using gui_test::PumpUntil;
using platform::sim::SimScenario;

namespace {

constexpr int kIdentifyUnit = 25;
constexpr int kShrinkMode = 39;
constexpr int kExpandMode = 40;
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

    // Where the first view bound to `parameter` lies on the screen: its centre.
    wxPoint ScreenPointOf(PluginGUI* gui, int parameter)
    {
        const std::vector<ParameterLink>& links = gui->GetLinks(parameter);
        EXPECT_FALSE(links.empty()) << "nothing bound to " << parameter;
        if (links.empty())
            return wxPoint();
        Rect rect;
        gui->GetView(int(links[0].view))->GetRect(&rect);
        return Main().ClientToScreen(wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }

    void MovePointer(const wxPoint& to)
    {
        wxUIActionSimulator pointer;
        pointer.MouseMove(to);
        ASSERT_TRUE(PumpUntil([&] { return wxGetMouseState().GetPosition() == to; }));
    }

    void ClickOn(PluginGUI* gui, int parameter)
    {
        ASSERT_TRUE(PumpUntil([&] { return !gui->IsDirty(); }));
        MovePointer(ScreenPointOf(gui, parameter));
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

TEST_F(ControlPanelWindowTest, WithoutAUnitTheConnectionLostWindowComesUpCentredAndRefusesToClose)
{
    Start(SimScenario{});
    wxPluginGUIFrame* lost = App().GetConnectionLostFrame();
    ASSERT_TRUE(PumpUntil([&] { return lost->IsShown(); }));
    EXPECT_EQ(lost->GetClientSize(), wxSize(300, 56));
    EXPECT_EQ(std::string(lost->GetTitle().utf8_str()), "FireWire Connection Lost");
    const wxPoint centre = lost->GetScreenRect().GetPosition() + lost->GetSize() / 2;
    const wxSize screen = wxGetDisplaySize();
    EXPECT_NEAR(centre.x, screen.x / 2, 2);
    EXPECT_NEAR(centre.y, screen.y / 2, 2);

    EXPECT_FALSE(lost->Close(false)) << "the close is vetoed";
    EXPECT_TRUE(lost->IsShown());
}

} // namespace
