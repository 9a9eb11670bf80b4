/*
 * Checks how a plain canvas and an off-screen strip put their background and children on the
 * window. Each test fills the archive first, builds a Panel from layout records, opens it or gives
 * it a port, paints, then compares single pixels with the position-coded background or a child's
 * colour. BlendProbe stands in for a strip child: it blends into its parent's buffer instead of
 * the port, so its pixels reach the window only through the strip. The paint log, shared by the
 * probes, records which children drew and in what order.
 */
#include "controls/cvAlphaCanvas.h"
#include "controls/cvCanvas.h"
#include "controls/cvSkin.h"
#include "cvSkinTestFakes.h"

#include <gtest/gtest.h>

using cvtest::Panel;
using cvtest::Place;
using cvtest::Record;

namespace {

constexpr uint32_t kBlue = 0x0000FF;

using cvCanvasTest = cvtest::ControlTest;

TEST_F(cvCanvasTest, BackgroundIsPaintedUnderTheChildren)
{
    // The art must be in the archive before the Panel is built from records that name it.
    cvtest::AddPlaceBackground("Bg.bmp", 40, 30);
    Panel panel(40, 30,
                {Record(1, {0, 40, 0, 30}, "cvCanvas", 0, "Bg.bmp", Links()),
                 Record(2, {10, 20, 10, 20}, "Probe", 1, "255", Links())});
    panel.Open();
    panel.Paint();
    EXPECT_EQ(panel.Pixel(5, 5), Place(5, 5));
    EXPECT_EQ(panel.Pixel(39, 29), Place(39, 29));
    EXPECT_EQ(panel.Pixel(12, 12), kBlue);
    EXPECT_EQ(cvtest::PaintLog(), (std::vector<int>{2}));
    EXPECT_FALSE(panel.mGUI->IsDirty());
}

TEST_F(cvCanvasTest, MissingBackgroundPaintsOnlyTheChildren)
{
    Panel panel(40, 30,
                {Record(1, {0, 40, 0, 30}, "cvCanvas", 0, "Bg.bmp", Links()),
                 Record(2, {10, 20, 10, 20}, "Probe", 1, "255", Links())});
    // Fills every byte with 0x11, so an untouched pixel reads 0x111111 and can be told from one
    // painted black.
    panel.mWindow.Surface().Fill(0x11);
    panel.Open();
    panel.Paint();
    EXPECT_EQ(panel.Pixel(5, 5), 0x111111u);
    EXPECT_EQ(panel.Pixel(12, 12), kBlue);
}

// Blends its colour into the strip buffer at its offset, as the strip's knob and buttons do.
class BlendProbe : public View {
public:
    BlendProbe(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner) { return new BlendProbe(record, owner); }
    void Init(const char* const* argv, int argc) override
    {
        // The layout gives window positions, but the parent's buffer starts at the strip's own
        // corner: the red child at 24, 14 in a strip at 20, 10 gets the offset 4, 4.
        mOffset = cvSkin::OffsetInParent(*this);
        mArt = std::make_unique<Bitmap>(GetWidth(), GetHeight());
        mMask = std::make_unique<Bitmap>(GetWidth(), GetHeight());
        // The colour is a decimal number: 16711680 is 0xFF0000 and 65280 is 0x00FF00.
        const uint32_t colour = argc > 0 ? static_cast<uint32_t>(std::stoul(argv[0])) : 0;
        for (int y = 0; y < GetHeight(); ++y)
            for (int x = 0; x < GetWidth(); ++x) {
                mArt->SetPixel(x, y, colour);
                mMask->SetPixel(x, y, 0xFFFFFF);
            }
    }
    void Draw(iGUI* /*port*/) override
    {
        cvtest::PaintLog().push_back(GetId());
        mArt->BlendTo(cvSkin::ParentBuffer(*this), mMask.get(), mOffset.x, mOffset.y, nullptr, true);
        mDirty = false;
    }

private:
    Point mOffset;
    std::unique_ptr<Bitmap> mArt;
    std::unique_ptr<Bitmap> mMask;
};

class cvAlphaCanvasTest : public cvCanvasTest {
protected:
    void SetUp() override
    {
        cvCanvasTest::SetUp();
        // SetUp runs before each test, while the static lasts for the whole process, so the class
        // is registered once.
        static bool registered = false;
        if (!registered)
            View::RegisterClass("BlendProbe", BlendProbe::Create);
        registered = true;
    }
    // A strip at {20, 60, 10, 40} with two overlapping children: red {24, 34, 14, 24}, green {30, 40, 20, 30}.
    std::vector<LayoutRecord> Strip(const char* args)
    {
        // The children share x 30 to 33 and y 20 to 23, so pixel 32, 22 shows the paint order and
        // 25, 15 belongs to red alone.
        return {Record(1, {0, 80, 0, 50}, "cvCanvas", 0, "Bg.bmp", Links()),
                Record(2, {20, 60, 10, 40}, "cvAlphaCanvas", 1, args, Links()),
                Record(3, {24, 34, 14, 24}, "BlendProbe", 2, "16711680", Links()),
                Record(4, {30, 40, 20, 30}, "BlendProbe", 2, "65280", Links())};
    }
};

TEST_F(cvAlphaCanvasTest, LaterChildLiesOverEarlierAndStripReachesWindowInOneCopy)
{
    cvtest::AddPlaceBackground("Bg.bmp", 80, 50);
    Panel panel(80, 50, Strip("Bg.bmp\n"));
    cvtest::CountingPort port(panel.mWindow);
    panel.mGUI->SetPort(&port);
    panel.Paint();
    // 255 * 255 / 256 through a full mask.
    EXPECT_EQ(panel.Pixel(25, 15), 0xFE0000u);
    EXPECT_EQ(panel.Pixel(32, 22), 0x00FE00u) << "the later child wins where both lie";
    EXPECT_EQ(panel.Pixel(21, 11), Place(21, 11)) << "the strip's piece shows where no child lies";
    EXPECT_EQ(panel.Pixel(59, 39), Place(59, 39));
    EXPECT_EQ(cvtest::PaintLog(), (std::vector<int>{3, 4}));
    // The children blend in memory and add no window copies of their own.
    EXPECT_EQ(port.mWindowCopies, 2) << "one for the background, one for the whole strip";
    // The port is declared after the panel and so destroyed before it; detaching it keeps the GUI
    // from holding a pointer to a dead object.
    panel.mGUI->SetPort(nullptr);
}

TEST_F(cvAlphaCanvasTest, PieceWipesThePreviousCompositeOnEveryPaint)
{
    cvtest::AddPlaceBackground("Bg.bmp", 80, 50);
    Panel panel(80, 50, Strip("Bg.bmp\n"));
    panel.Open();
    panel.Paint();
    panel.mGUI->GetView(3)->SetHidden(true, nullptr);
    // The second paint has to lay the background piece down again before blending, or the red of
    // the first paint would still be in the buffer.
    panel.Paint();
    EXPECT_EQ(panel.Pixel(25, 15), Place(25, 15)) << "nothing is left of the hidden child";
}

TEST_F(cvAlphaCanvasTest, WithoutArgumentsTheStripPaintsNothing)
{
    cvtest::AddPlaceBackground("Bg.bmp", 80, 50);
    Panel panel(80, 50, Strip(""));
    panel.Open();
    EXPECT_EQ(panel.As<cvAlphaCanvas>(2)->GetBuffer(), nullptr);
    panel.Paint();
    EXPECT_EQ(panel.Pixel(25, 15), Place(25, 15));
    EXPECT_EQ(panel.Pixel(32, 22), Place(32, 22));
}

TEST_F(cvAlphaCanvasTest, MissingBackgroundStillComposesTheChildren)
{
    // Neither bitmap is in the archive, yet the strip still has a buffer for its children to blend
    // into.
    Panel panel(80, 50, Strip("NoSuch.bmp\n"));
    panel.Open();
    panel.Paint();
    EXPECT_EQ(panel.Pixel(32, 22), 0x00FE00u);
    EXPECT_EQ(panel.Pixel(25, 15), 0xFE0000u);
}

} // namespace
