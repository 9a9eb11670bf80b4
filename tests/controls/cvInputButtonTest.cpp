// The solo and mute buttons of the input strips: following the selected group, acting on the shown group's
// parameter only, their tooltips and option-click.
#include "cvButtonFixture.h"

#include "controls/cvInputButton.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace cvtest;

namespace {

// Solo of strip 3 in the analogue, S/PDIF (the strip repeats the analogue one), ADAT 1 and ADAT 2 groups.
constexpr int kSolo3 = 80;
constexpr int kAdat1Solo3 = 90;
constexpr int kAdat2Solo3 = 98;

class InputButtonTest : public ButtonArchiveTest {
protected:
    InputButtonTest()
        : ButtonArchiveTest({
              {"Solo.bmp", 20, 12, kArt},
              {"Mask.bmp", 20, 12, 0xFFFFFF}
          })
    {
    }

    // Link 0 is the group and link 1 + g the solo shown in group g, so groups 0 and 1 both lead to
    // parameter 80. The rectangle reads left, right, top, bottom: 10 to 30 by 8 to 20, the size of
    // the 20 by 12 pictures.
    const LayoutRecord mTable[2] = {
        Root(),
        Record(1, 10, 30, 8, 20, "cvInputButton", 0, "Solo.bmp\nMask.bmp\nBg.bmp",
               Links(kGroup, kSolo3, kSolo3, kAdat1Solo3, kAdat2Solo3)),
    };
};

TEST_F(InputButtonTest, ClickWritesOnlyTheShownGroupsParameter)
{
    // Group 2 picks link 3, parameter 90. The log must hold one host write followed by one
    // observer report; an entry for 80 or 98 would mean the click reached a group that is not
    // shown.
    Rig rig(mTable, 2);
    rig.SetReal(kGroup, 2.0f);
    rig.ClearLog();
    rig.Click(15, 10);
    EXPECT_EQ(rig.log, (Strings{"host:90", "obs:90"}));
    EXPECT_EQ(rig.Value(kAdat1Solo3), 1.0f);
    EXPECT_EQ(rig.Value(kSolo3), 0.0f);
    EXPECT_EQ(rig.Value(kAdat2Solo3), 0.0f);
}

TEST_F(InputButtonTest, SwitchingTheGroupShowsTheNewChannelAtOnce)
{
    Rig rig(mTable, 2);
    rig.Set(kAdat2Solo3, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
    rig.SetReal(kGroup, 3.0f);
    // Checked before painting: the group change alone has to mark the layout dirty, or the old
    // group's picture would stay on screen.
    EXPECT_TRUE(rig.gui->IsDirty());
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    rig.SetReal(kGroup, 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

TEST_F(InputButtonTest, ReportOfAHiddenGroupsParameterChangesNothingShown)
{
    Rig rig(mTable, 2);
    rig.Set(kAdat1Solo3, 1.0f);
    EXPECT_EQ(rig.As<cvInputButton>(1).GetShownValue(), 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

TEST_F(InputButtonTest, TooltipNamesTheShownGroupsChannel)
{
    Rig rig(mTable, 2);
    char text[64] = "";
    rig.At(1)->GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "Input 3 Solo");
    rig.SetReal(kGroup, 2.0f);
    rig.At(1)->GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "ADAT 1 Input 3 Solo");
}

TEST_F(InputButtonTest, OptionClickResetsTheGroupAndAllFourChannels)
{
    Rig rig(mTable, 2);
    rig.SetReal(kGroup, 3.0f);
    rig.Set(kAdat2Solo3, 1.0f);
    rig.ClearLog();
    rig.OptionClick(15, 10);
    // The reset goes link by link, not parameter by parameter, so 80 is written twice: once for
    // group 0 and once for group 1.
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:179", "host:80", "host:80", "host:90", "host:98"}));
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
    EXPECT_EQ(rig.Value(kAdat2Solo3), 0.0f);
}

TEST_F(InputButtonTest, WithoutAMaskTheLitPictureHasNoArt)
{
    // The solo is on, yet the pixel stays the background's. The link button differs: given two
    // picture names it shows its art.
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvInputButton", 0, "Solo.bmp\nBg.bmp",
                                                 Links(kGroup, kSolo3, kSolo3, kAdat1Solo3, kAdat2Solo3))};
    Rig rig(table, 2);
    rig.Set(kSolo3, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

struct GroupCase {
    float real;
    int group;
};

TEST(InputGroup, GroupIsTheRealValueTruncatedTowardZero)
{
    // -0.5 gives group 0 because truncation drops the fraction, where rounding down would give -1.
    // NaN, infinity and 3.0e9 do not fit an int, and converting such a float is undefined in C++,
    // so they have to be ruled out before a cast.
    const GroupCase cases[] = {
        {0.0f, 0}, {1.0f, 1}, {2.9f, 2}, {3.0f, 3}, {-0.5f, 0},
        {4.0f, cvInputButton::kNoGroup}, {-1.0f, cvInputButton::kNoGroup},
        {std::numeric_limits<float>::quiet_NaN(), cvInputButton::kNoGroup},
        {std::numeric_limits<float>::infinity(), cvInputButton::kNoGroup},
        {3.0e9f, cvInputButton::kNoGroup},
    };
    for (const GroupCase& c : cases)
        EXPECT_EQ(cvInputButton::GroupOf(c.real), c.group) << c.real;
}

TEST_F(InputButtonTest, GroupOutsideTheFourReadsAndWritesNothing)
{
    Rig rig(mTable, 2);
    rig.Set(kSolo3, 1.0f);
    // A normalised value past the range: the real value is beyond group 3.
    rig.Set(kGroup, 1.5f);
    EXPECT_EQ(rig.As<cvInputButton>(1).GetGroup(), cvInputButton::kNoGroup);
    rig.ClearLog();
    rig.Click(15, 10);
    EXPECT_TRUE(rig.log.empty());
    // Filled beforehand so that a buffer left alone can be told from one set to an empty string.
    char text[64] = "unchanged";
    rig.At(1)->GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "unchanged");
}

} // namespace
