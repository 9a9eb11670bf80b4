// The plugin window frame with a one-control layout that records the presses it is given.
#include "GuiTestSupport.h"

#include "ZEL/LayoutRecord.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "app/wx/wxPluginGUIFrame.h"
#include "model/Plugin.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

using gui_test::PumpUntil;

namespace {

std::vector<bool> g_Presses; // true for a press, false for a release

class PressRecorder : public View {
public:
    using View::View;
    static View* Create(const LayoutRecord* record, ViewOwner* owner) { return new PressRecorder(record, owner); }
    void OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/) override
    {
        g_Presses.push_back(down);
    }
};

const LayoutRecord kTable[] = {
    {0, 0, 200, 0, 100, "View", -1, 0, "", Links()},
    {1, 0, 200, 0, 100, "PressRecorder", 0, 0, "", Links()},
};

class PluginGUIFrameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The frame goes before the layout it holds.
        if (mFrame)
            mFrame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.empty(); });
    }

    void SetUp() override
    {
        if (!gui_test::HasDisplay())
            GTEST_SKIP() << "no display";
        RegisterGenericControls();
        static const bool registered = [] {
            View::RegisterClass("PressRecorder", PressRecorder::Create);
            return true;
        }();
        (void)registered;
        g_Presses.clear();
        mGUI = std::make_unique<PluginGUI>(&mPlugin, kTable, 2);
    }

    Plugin mPlugin{nullptr, 0};
    std::unique_ptr<PluginGUI> mGUI;
    wxWeakRef<wxPluginGUIFrame> mFrame;
};

TEST_F(PluginGUIFrameTest, ADoubleClickIsTwoPressesAndTwoReleases)
{
    auto* frame = new wxPluginGUIFrame(nullptr, wxID_ANY, "frame test", wxCAPTION, true);
    mFrame = frame;
    frame->SetPluginGUI(mGUI.get());
    EXPECT_EQ(frame->GetClientSize(), wxSize(200, 100));
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
    const wxPoint centre = frame->ClientToScreen(wxPoint(100, 50));
    wxUIActionSimulator pointer;
    pointer.MouseMove(centre);
    ASSERT_TRUE(PumpUntil([&] { return wxGetMouseState().GetPosition() == centre; }));

    // A single click follows the double click, so that a press lost or added by it shows in the order.
    pointer.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return g_Presses.size() >= 4; })) << g_Presses.size() << " presses and releases";
    pointer.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return g_Presses.size() >= 6; }));
    EXPECT_EQ(g_Presses, (std::vector<bool>{true, false, true, false, true, false}));

    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, frame->GetId(), centre);
    EXPECT_TRUE(frame->ProcessWindowEvent(menu)) << "the request is taken and no menu is shown";

    frame->SetPluginGUI(nullptr);
    EXPECT_EQ(mGUI->GetPort(), nullptr) << "the layout gave the port back";
}

} // namespace
