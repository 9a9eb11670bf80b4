// How the plugin window frame paints: a change is drawn once, its refresh only puts pixels on the screen,
// only what looks different is refreshed, and an uncovered window is drawn anew.
#include "GuiTestSupport.h"

#include "ZEL/Bitmap.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "ZEL/iGUI.h"
#include "app/wx/wxPluginGUIFrame.h"
#include "model/Plugin.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <memory>
#include <vector>

using gui_test::PumpUntil;

namespace {

// Red, green and blue from the high byte down, the form ScreenPixel returns. This and kRed repeat
// the hexadecimal text in kTable and have to change with it.
constexpr uint32_t kBackground = 0x204060;
constexpr uint32_t kRed = 0xE01010;
constexpr uint32_t kBlue = 0x1010E0;

// Paints its whole rectangle in one colour and counts how often it is drawn.
class SolidView : public View {
public:
    using View::View;
    static View* Create(const LayoutRecord* record, ViewOwner* owner) { return new SolidView(record, owner); }
    // The colour comes as hexadecimal text from the layout record, so "E01010" becomes 0xE01010.
    // Without an argument it stays 0, black.
    void Init(const char* const* argv, int argc) override
    {
        if (argc > 0)
            mColour = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 16));
        mArt = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    }
    // Only marks the view as changed; the drawing comes later, when events are pumped.
    void SetColour(uint32_t colour)
    {
        mColour = colour;
        Invalidate();
    }
    // Counts first, then fills the bitmap and hands it to the port. View::Draw comes last, so that
    // what it draws lies over this view's colour.
    void Draw(iGUI* port) override
    {
        ++mDraws;
        for (int32_t y = 0; y < GetHeight(); ++y)
            for (int32_t x = 0; x < GetWidth(); ++x)
                mArt->SetPixel(x, y, mColour);
        Rect rect;
        GetRect(&rect);
        port->DrawBitmap(mArt.get(), rect, nullptr);
        View::Draw(port);
    }

    int mDraws = 0;

private:
    uint32_t mColour = 0;
    std::unique_ptr<Bitmap> mArt;
};

// A background over the whole window, as a layout's canvas is, and a small square on it.
const LayoutRecord kTable[] = {
    {0, 0, 200, 0, 100, "SolidView", -1, 0, "204060", Links()},
    {1, 40, 60, 30, 50, "SolidView", 0, 0, "E01010", Links()},
};
// The second record of kTable as a position and size: from 40 to 60 across and from 30 to 50 down
// gives 20 by 20 at (40, 30).
const wxRect kSquare(40, 30, 20, 20);
// A smaller layout in another colour.
constexpr uint32_t kGreen = 0x30A050;
const LayoutRecord kSmallTable[] = {
    {0, 0, 120, 0, 60, "SolidView", -1, 0, "30A050", Links()},
};

class WindowPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gui_test::HasDisplay())
            GTEST_SKIP() << "no display";
        // A function's static is set up once in the process, so the class is registered by the
        // first test only.
        static const bool registered = [] {
            View::RegisterClass("SolidView", SolidView::Create);
            return true;
        }();
        (void)registered;
        mGUI = std::make_unique<PluginGUI>(&mPlugin, kTable, 2);
        auto* frame = new wxPluginGUIFrame(nullptr, wxID_ANY, "paint test", wxCAPTION, true);
        mFrame = frame;
        frame->SetPluginGUI(mGUI.get());
        frame->Show();
        // Waits for the first paint and a clean tree, so that the counters a test reads at its
        // start do not move from the window's opening.
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen() && Stats().paints > 0 && Settled(); }));
        // Every paint event's region, as the canvas got it.
        Canvas()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            mRegions.push_back(Canvas()->GetUpdateRegion().GetBox());
            // Lets the event go on to the port's own paint handler; without it this one would
            // swallow the paint.
            event.Skip();
        });
    }
    // Also runs after a skipped SetUp, when there is no frame. Destroy only schedules a top-level
    // window's deletion, so events are pumped until it is gone, before mGUI, which the frame
    // points to, is freed.
    void TearDown() override
    {
        if (mFrame)
            mFrame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.empty(); });
    }

    // A reference to the live counters: a test that wants to compare has to copy them first.
    const WxWindowPort::PaintStats& Stats() { return mFrame->GetWindowPort().GetPaintStats(); }
    wxWindow* Canvas() { return mFrame->GetWindowPort().GetCanvas(); }
    SolidView& Root() { return *static_cast<SolidView*>(mGUI->GetView(0)); }
    SolidView& Square() { return *static_cast<SolidView*>(mGUI->GetView(1)); }
    bool Settled() { return !mGUI->IsDirty(); }
    // ScreenPixel reads from the root window, so the canvas position is turned into a screen
    // position first.
    uint32_t OnScreen(int x, int y)
    {
        const wxPoint at = Canvas()->ClientToScreen(wxPoint(x, y));
        return gui_test::ScreenPixel(at.x, at.y);
    }

    // Declared before mGUI, which is given its address, and so destroyed after it.
    Plugin mPlugin{nullptr, 0};
    std::unique_ptr<PluginGUI> mGUI;
    wxWeakRef<wxPluginGUIFrame> mFrame;
    std::vector<wxRect> mRegions;
};

TEST_F(WindowPaintTest, AChangeIsDrawnOnceAndOnlyWhatLooksDifferentIsPainted)
{
    const int draws = Root().mDraws;
    const WxWindowPort::PaintStats before = Stats();
    EXPECT_EQ(OnScreen(50, 40), kRed);
    EXPECT_EQ(OnScreen(5, 5), kBackground);

    // Only the square changes, yet the root's draw count goes up by one as well: the whole tree is
    // drawn, while just the square is refreshed.
    Square().SetColour(kBlue);
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(50, 40) == kBlue; })) << std::hex << OnScreen(50, 40);
    EXPECT_EQ(Root().mDraws, draws + 1) << "the idle pass drew the tree; the paint that showed it did not";
    EXPECT_EQ(Stats().exposes, before.exposes);
    EXPECT_EQ(Stats().refreshes, before.refreshes + 1);
    ASSERT_FALSE(mRegions.empty());
    for (const wxRect& region : mRegions)
        EXPECT_TRUE(kSquare.Contains(region)) << "painted " << region.x << ", " << region.y << " "
                                              << region.width << " x " << region.height;
    EXPECT_EQ(OnScreen(5, 5), kBackground);

    // A tree drawn again the same puts nothing on the screen.
    Square().Invalidate();
    // The second draw since the count was taken: one for the new colour, one for this call.
    ASSERT_TRUE(PumpUntil([&] { return Root().mDraws == draws + 2 && Settled(); }));
    const uint64_t paints = Stats().paints;
    // Gives a paint that might still be waiting the chance to arrive before the counters are
    // compared.
    gui_test::PumpOnce();
    EXPECT_EQ(Stats().refreshes, before.refreshes + 1);
    EXPECT_EQ(Stats().paints, paints);
}

TEST_F(WindowPaintTest, AWindowPaintedWholeIsDrawnAnew)
{
    const int draws = Root().mDraws;
    const uint64_t exposes = Stats().exposes;
    // Marks the whole canvas for painting without changing a view. That counts as an expose, and
    // the tree is drawn once more for it.
    Canvas()->Refresh(false);
    ASSERT_TRUE(PumpUntil([&] { return Stats().exposes == exposes + 1; }));
    EXPECT_EQ(Root().mDraws, draws + 1);
    // The last pixel of the 200 by 100 window; the next line reads the square's first.
    EXPECT_EQ(OnScreen(199, 99), kBackground);
    EXPECT_EQ(OnScreen(40, 30), kRed);
}

TEST_F(WindowPaintTest, AnotherLayoutIsDrawnWholeAtItsOwnSize)
{
    // Lives on this test's stack, so the frame has to be given mGUI again before the end. The
    // checks in between are EXPECTs, which do not leave early.
    PluginGUI small(&mPlugin, kSmallTable, 1);
    mFrame->SetPluginGUI(&small);
    EXPECT_EQ(mFrame->GetClientSize(), wxSize(120, 60));
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(119, 59) == kGreen; })) << std::hex << OnScreen(119, 59);
    EXPECT_EQ(OnScreen(50, 40), kGreen) << "nothing of the first layout is left";
    mFrame->SetPluginGUI(mGUI.get());
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(50, 40) == kRed; }));
    EXPECT_EQ(OnScreen(199, 99), kBackground);
}

} // namespace
