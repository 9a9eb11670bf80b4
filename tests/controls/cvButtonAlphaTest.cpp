// The toggles of an output strip that blend into the strip's canvas: where and what they blend, the strip
// reaching the window whole, the gang, and a button without a canvas.
#include "cvButtonFixture.h"

#include "controls/cvAlphaButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

// The piece blended over itself through a white mask: background (10, 8) 0x0A0840 loses one step.
constexpr uint32_t kUnlitAt10x8 = 0x09073F;

class AlphaButtonTest : public ButtonArchiveTest {
protected:
    AlphaButtonTest()
        : ButtonArchiveTest({
              {"Mute.bmp", 20, 12, kArt},
              {"Mask.bmp", 20, 12, 0xFFFFFF}
          })
    {
    }

    // A strip's canvas with one mute button on it.
    const LayoutRecord mStrip[3] = {
        Root(),
        Record(1, 8, 40, 4, 30, "cvAlphaCanvas", 0, "Bg.bmp\n", Links()),
        Record(2, 10, 30, 8, 20, "cvAlphaButton", 1, "Mute.bmp\nMask.bmp\nBg.bmp", Links(kMute12)),
    };
};

TEST_F(AlphaButtonTest, BlendsItsPictureIntoTheCanvasAtItsPlaceInTheStrip)
{
    Rig rig(mStrip, 3);
    // Discards the area gathered so far, so that the later call reports this paint alone.
    rig.window.TakeChangedArea();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kUnlitAt10x8);
    // Corner (8, 4) belongs to the canvas but not to the button and keeps the plain background. So
    // does (30, 20), because right and bottom edges are exclusive when drawn.
    EXPECT_EQ(rig.Pixel(8, 4), Place(8, 4));
    EXPECT_EQ(rig.Pixel(30, 20), Place(30, 20));
    const Rect changed = rig.window.TakeChangedArea();
    // The changed area is the canvas's rectangle, not the button's {10, 30, 8, 20}: the strip is
    // composed first and then copied out in one piece.
    EXPECT_EQ((std::vector<int32_t>{changed.left, changed.right, changed.top, changed.bottom}),
              (std::vector<int32_t>{8, 40, 4, 30}));
    rig.Set(kMute12, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    EXPECT_EQ(rig.Pixel(29, 19), kLitArt);
    EXPECT_EQ(rig.Pixel(30, 20), Place(30, 20));
}

TEST_F(AlphaButtonTest, HeldInsideShowsTheWouldBeResultAndReleaseFlips)
{
    Rig rig(mStrip, 3);
    rig.Press(20, 10);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    // Outside the button but still over the canvas, so the look must follow the button's own
    // rectangle.
    rig.window.SetMouse(35, 25);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kUnlitAt10x8);
    rig.ClearLog();
    // The pointer left and came back while held, and still flips. The point (30, 20) lies on the
    // inclusive edge for the mouse, although no pixel of the button is drawn there.
    rig.Release(30, 20);
    rig.Poll();
    EXPECT_EQ(rig.log, (Strings{"host:12", "obs:12"}));
}

// The buttons overlap in x 15 to 30 and y 10 to 20. Point (12, 9) belongs to the first alone; (20,
// 15) lies in both and must show the later record's picture. Its green 0xFF becomes 255 * 255 /
// 256 = 254, which is 0xFE.
TEST_F(AlphaButtonTest, LaterChildLiesOverAnEarlierOne)
{
    AddSolid("Dim.bmp", 20, 12, 0x00FF00);
    const LayoutRecord table[] = {
        Root(),
        Record(1, 8, 40, 4, 30, "cvAlphaCanvas", 0, "Bg.bmp\n", Links()),
        Record(2, 10, 30, 8, 20, "cvAlphaButton", 1, "Mute.bmp\nMask.bmp\nBg.bmp", Links(kMute12)),
        Record(3, 15, 35, 10, 22, "cvAlphaButton", 1, "Dim.bmp\nMask.bmp\nBg.bmp", Links(kMute34)),
    };
    Rig rig(table, 4);
    rig.Set(kMute12, 1.0f);
    rig.Set(kMute34, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(12, 9), kLitArt);
    EXPECT_EQ(rig.Pixel(20, 15), 0x00FE00u);
}

TEST_F(AlphaButtonTest, WithoutAMaskOrACanvasNothingIsBlended)
{
    {
        // With only two arguments there is no mask, so even the lit button leaves the canvas's
        // background untouched.
        const LayoutRecord table[] = {
            Root(),
            Record(1, 8, 40, 4, 30, "cvAlphaCanvas", 0, "Bg.bmp\n", Links()),
            Record(2, 10, 30, 8, 20, "cvAlphaButton", 1, "Mute.bmp\nBg.bmp", Links(kMute12)),
        };
        Rig rig(table, 3);
        rig.Set(kMute12, 1.0f);
        rig.Paint();
        EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
    }
    {
        // The parent is the plain root here, so there is no canvas to blend into and the window
        // stays black. The mouse still works: the click takes the mute from 1 to 0.
        const LayoutRecord table[] = {
            Root(),
            Record(1, 10, 30, 8, 20, "cvAlphaButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp", Links(kMute12)),
        };
        Rig rig(table, 2);
        rig.Set(kMute12, 1.0f);
        rig.Paint();
        EXPECT_EQ(rig.Pixel(10, 8), 0x000000u);
        rig.Click(15, 10);
        EXPECT_EQ(rig.Value(kMute12), 0.0f);
    }
}

TEST_F(AlphaButtonTest, GangedStripButtonsWriteTheFourMutesInOrder)
{
    AddSolid("Small.bmp", 10, 10, kArt);
    AddSolid("SmallMask.bmp", 10, 10, 0xFFFFFF);
    // Each button names its own mute as link 0 and the other three after it. The second button
    // therefore writes 13 first, then 12, 14 and 15.
    const LayoutRecord table[] = {
        Root(),
        Record(1, 0, 40, 0, 10, "cvAlphaCanvas", 0, "Bg.bmp\n", Links()),
        Record(2, 0, 10, 0, 10, "cvAlphaButton3", 1, "Small.bmp\nSmallMask.bmp\nBg.bmp",
               Links(kMute12, kMute34, kMute56, kMute78, kLinkOutputs, kHardware12)),
        Record(3, 10, 20, 0, 10, "cvAlphaButton3", 1, "Small.bmp\nSmallMask.bmp\nBg.bmp",
               Links(kMute34, kMute12, kMute56, kMute78, kLinkOutputs, 1)),
    };
    Rig rig(table, 4);
    rig.Set(kLinkOutputs, 1.0f);
    // Switching the gang on makes the buttons write their mutes, so the log is emptied before the
    // click.
    rig.ClearLog();
    // x = 15 lies only in the second button. The first, at pixel (0, 0), lights up through the
    // gang and not through the mouse.
    rig.Click(15, 5);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:13", "host:12", "host:14", "host:15"}));
    rig.Paint();
    EXPECT_EQ(rig.Pixel(0, 0), kLitArt);
    EXPECT_EQ(rig.Pixel(10, 0), kLitArt);
}

} // namespace
