// The push button: pressed look only while held, the parameter never shown, a flip on every click inside.
#include "cvButtonFixture.h"

#include "controls/cvPushButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

constexpr int kIdentify = 25;
constexpr uint32_t kPressed = 0x30A050;

// Supplies the button's art, its mask and a pressed picture. The first two are 20 by 12, the size
// of the button's rectangle from (10, 8) to (30, 20).
class PushButtonTest : public ButtonArchiveTest {
protected:
    PushButtonTest()
        : ButtonArchiveTest({
              {"UnitID.bmp", 20, 12, kArt},
              {"Mask.bmp", 20, 12, 0xFFFFFF},
              // Larger than the button: drawn from its top left corner.
              {"Pressed.bmp", 40, 30, kPressed}
          })
    {
    }
};

TEST_F(PushButtonTest, LooksPressedOnlyWhileHeldWithThePointerInside)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvPushButton", 0, "UnitID.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kIdentify))};
    Rig rig(table, 2);
    const uint32_t piece = Place(10, 8);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), piece);
    // The hot area includes the right and bottom edges, so (30, 20) counts as inside although the
    // last pixel drawn is (29, 19).
    rig.Press(30, 20);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    EXPECT_TRUE(rig.As<cvPushButton>(1).IsPressed());
    // One pixel past the right edge with the button still held. The poll after it restores the
    // normal picture, so the look follows the pointer and does not wait for the release.
    rig.window.SetMouse(31, 20);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), piece);
    rig.Release(31, 20);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), piece);
    EXPECT_FALSE(rig.As<cvPushButton>(1).IsPressed());
    // The release came outside, so the press that began inside is dropped without a write.
    EXPECT_EQ(rig.Value(kIdentify), 0.0f);
}

TEST_F(PushButtonTest, EachClickInsideFlipsTheParameterWhichNeverShows)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvPushButton", 0, "UnitID.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kIdentify))};
    Rig rig(table, 2);
    rig.ClearLog();
    rig.Click(15, 10);
    EXPECT_EQ(rig.Value(kIdentify), 1.0f);
    // The parameter is now 1, yet the normal piece must be on screen: the picture depends on the
    // press alone, not on the value.
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
    rig.Click(10, 8);
    EXPECT_EQ(rig.Value(kIdentify), 0.0f);
    EXPECT_EQ(rig.log, (Strings{"host:25", "obs:25", "host:25", "obs:25"}));
}

// One argument string with the colours expected before and during a press. kPiece stands for the
// background under whichever pixel is tested, which Expected works out from the coordinates.
struct PushPictureCase {
    const char* args;
    uint32_t normal;
    uint32_t pressed;
};

TEST_F(PushButtonTest, PicturesFollowTheArgumentCount)
{
    // With three arguments the art goes through the mask, and if the mask is missing the art shows
    // at full strength. With two, the first image is copied as the pressed picture. With one or
    // none there is no background to cut from, so both states stay black.
    const PushPictureCase cases[] = {
        {"UnitID.bmp\nMask.bmp\nBg.bmp", kPiece, kLitArt},
        {"UnitID.bmp\nMissing.bmp\nBg.bmp", kPiece, kArt},
        {"Pressed.bmp\nBg.bmp", kPiece, kPressed},
        // Without a pressed image nothing is drawn while pressed: the normal picture stays.
        {"Missing.bmp\nBg.bmp", kPiece, kPiece},
        {"UnitID.bmp", 0x000000, 0x000000},
        {"", 0x000000, 0x000000},
    };
    for (const PushPictureCase& c : cases) {
        const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvPushButton", 0, c.args, Links(kIdentify))};
        Rig rig(table, 2);
        rig.Paint();
        EXPECT_EQ(rig.Pixel(10, 8), Expected(c.normal, 10, 8)) << c.args;
        rig.Press(15, 10);
        rig.Poll();
        rig.Paint();
        EXPECT_EQ(rig.Pixel(10, 8), Expected(c.pressed, 10, 8)) << c.args;
        EXPECT_EQ(rig.Pixel(29, 19), Expected(c.pressed, 29, 19)) << c.args;
        // One pixel beyond the button. Pressed.bmp is 40 by 30 and would reach (49, 37) from the
        // corner at (10, 8), so black here shows that drawing is cut to the control's rectangle.
        EXPECT_EQ(rig.Pixel(30, 20), 0x000000u) << c.args;
        rig.Release(15, 10);
        rig.Poll();
    }
}

TEST_F(PushButtonTest, DoubleClickFlipsTwice)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvPushButton", 0, "UnitID.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kIdentify))};
    Rig rig(table, 2);
    rig.ClearLog();
    // Both presses of a double click count as clicks, taking the value from 0 to 1 and back to 0.
    // The host has to hear of both, since the final value alone would look unchanged.
    rig.DoubleClick(15, 10);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:25", "host:25"}));
}

} // namespace
