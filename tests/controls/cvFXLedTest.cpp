// The playback source indicators: two pictures, a flip on a click released inside, and staying in step
// with the push button bound to the same switch.
#include "cvButtonFixture.h"

#include "controls/cvFXLed.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace cvtest;

namespace {

constexpr int kSource34 = 55;
constexpr uint32_t kFirst = 0xC08040;
constexpr uint32_t kSecond = 0x4080C0;
// Each channel c becomes c * 255 >> 8: 0xC0 gives 0xBF, 0x80 gives 0x7F and 0x40 gives 0x3F.
constexpr uint32_t kLitFirst = 0xBF7F3F;
constexpr uint32_t kLitSecond = 0x3F7FBF;

class FXLedTest : public ButtonArchiveTest {
protected:
    FXLedTest()
        : ButtonArchiveTest({
              {"selled1.bmp", 8, 8, kFirst},
              {"selled2.bmp", 8, 8, kSecond},
              {"Mask.bmp", 8, 8, 0xFFFFFF},
              {"Press.bmp", 10, 10, 0x101010}
          })
    {
    }

    // Both controls are bound to parameter 55, so a click on one has to show in the other.
    const LayoutRecord mTable[3] = {
        Root(),
        Record(1, 10, 18, 8, 16, "cvFXLed", 0, "selled1.bmp\nselled2.bmp\nMask.bmp\nMask.bmp\nBg.bmp",
               Links(kSource34)),
        Record(2, 30, 40, 8, 18, "cvPushButton", 0, "Press.bmp\nBg.bmp", Links(kSource34)),
    };
};

TEST_F(FXLedTest, FirstPictureOnlyAtOne)
{
    Rig rig(mTable, 3);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitSecond);
    rig.Set(kSource34, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitFirst);
    rig.Set(kSource34, 0.5f);
    rig.Paint();
    // The last pixel of the 8 x 8 picture, as the right and bottom edges of the record are not
    // painted.
    EXPECT_EQ(rig.Pixel(17, 15), kLitSecond);
}

TEST_F(FXLedTest, ClickOnAHalfValueWritesZero)
{
    Rig rig(mTable, 3);
    rig.Set(kSource34, 0.5f);
    rig.ClearLog();
    // The hit area includes the right and bottom edges, so 18, 16 counts although nothing is
    // painted there. The picture treats 0.5 like 0, but the click writes 0 and not 1, so the flip
    // does not go by the picture.
    rig.Click(18, 16);
    EXPECT_EQ(rig.log, (Strings{"host:55", "obs:55"}));
    EXPECT_EQ(rig.Value(kSource34), 0.0f);
}

TEST_F(FXLedTest, ReleaseOutsideWritesNothing)
{
    Rig rig(mTable, 3);
    rig.ClearLog();
    rig.Press(12, 12);
    rig.Poll();
    // One pixel past the edge that still counts as inside. The polls before and after check that
    // tracking does not write either.
    rig.Release(19, 12);
    rig.Poll();
    EXPECT_TRUE(rig.log.empty());
}

TEST_F(FXLedTest, IndicatorAndPushButtonStayInStep)
{
    Rig rig(mTable, 3);
    rig.Click(35, 12);
    rig.Paint();
    EXPECT_EQ(rig.Value(kSource34), 1.0f);
    EXPECT_EQ(rig.Pixel(10, 8), kLitFirst);
    rig.Click(12, 12);
    rig.Paint();
    EXPECT_EQ(rig.Value(kSource34), 0.0f);
    EXPECT_EQ(rig.Pixel(10, 8), kLitSecond);
    // The indicator wrote 0 since the button's last click. The button must flip the shared value;
    // flipping a state it remembered would write 0 here.
    rig.Click(35, 12);
    EXPECT_EQ(rig.Value(kSource34), 1.0f);
}

TEST(FXLedPicture, FirstShowsWhenTheWholePartIsAboveZero)
{
    EXPECT_TRUE(cvFXLed::ShowsFirst(1.0f));
    EXPECT_TRUE(cvFXLed::ShowsFirst(1.5f));
    EXPECT_FALSE(cvFXLed::ShowsFirst(0.999f));
    EXPECT_FALSE(cvFXLed::ShowsFirst(0.5f));
    EXPECT_FALSE(cvFXLed::ShowsFirst(-1.0f));
    // NaN has no whole part, and converting it to an integer is undefined in C++, so it has to end
    // up as false without relying on that.
    EXPECT_FALSE(cvFXLed::ShowsFirst(std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(FXLedTest, MissingArgumentsLeaveBlankPictures)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 18, 8, 16, "cvFXLed", 0, "selled1.bmp\nselled2.bmp",
                                                 Links(kSource34))};
    Rig rig(table, 2);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), 0x000000u);
    // The click still flips the value, so the switch works without its pictures.
    rig.Click(12, 12);
    EXPECT_EQ(rig.Value(kSource34), 1.0f);
}

} // namespace
