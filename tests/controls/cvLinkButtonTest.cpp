// The stereo-link buttons: the shown group's link only, its tooltip, and an option-click that resets that
// link alone.
#include "cvButtonFixture.h"

#include "controls/cvLinkButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

constexpr int kLink12 = 130;
constexpr int kSpdifLink = 138;
constexpr int kAdat1Link12 = 155;
constexpr int kAdat2Link12 = 175;

class LinkButtonTest : public ButtonArchiveTest {
protected:
    LinkButtonTest()
        : ButtonArchiveTest({
              {"Enable.bmp", 20, 12, kArt}
          })
    {
    }

    // Link 0 is the group and link 1 + g the stereo link of group g. S/PDIF has a parameter of its
    // own here, unlike the solo buttons, where it shares the analogue one.
    const LayoutRecord mTable[2] = {
        Root(),
        Record(1, 10, 30, 8, 20, "cvLinkButton", 0, "Enable.bmp\nBg.bmp",
               Links(kGroup, kLink12, kSpdifLink, kAdat1Link12, kAdat2Link12)),
    };
};

TEST_F(LinkButtonTest, ClickFlipsTheShownGroupsLink)
{
    Rig rig(mTable, 2);
    rig.SetReal(kGroup, 1.0f);
    rig.Paint();
    // The S/PDIF pair is linked by default; without a mask the art is copied.
    EXPECT_EQ(rig.Pixel(10, 8), kArt);
    rig.ClearLog();
    // Group 1 leads to link 2, parameter 138, which goes from 1 to 0. The analogue link 130 is
    // read as well, to show that the click did not reach it.
    rig.Click(15, 10);
    EXPECT_EQ(rig.log, (Strings{"host:138", "obs:138"}));
    EXPECT_EQ(rig.Value(kSpdifLink), 0.0f);
    EXPECT_EQ(rig.Value(kLink12), 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

TEST_F(LinkButtonTest, OptionClickResetsOnlyTheShownGroupsLink)
{
    Rig rig(mTable, 2);
    rig.SetReal(kGroup, 3.0f);
    rig.Set(kAdat2Link12, 1.0f);
    // Switched on as well so that a reset reaching beyond group 3 would be seen: this link must
    // stay at 1.0, and the group must stay at 3.
    rig.Set(kLink12, 1.0f);
    rig.ClearLog();
    rig.OptionClick(15, 10);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:175"}));
    EXPECT_EQ(rig.Value(kAdat2Link12), 0.0f);
    EXPECT_EQ(rig.Value(kLink12), 1.0f);
    EXPECT_EQ(rig.Real(kGroup), 3.0f);
}

TEST_F(LinkButtonTest, TooltipNamesTheShownGroupsPair)
{
    Rig rig(mTable, 2);
    char text[64] = "";
    rig.At(1)->GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "Inputs 1+2 Stereo Link");
    rig.SetReal(kGroup, 2.0f);
    rig.At(1)->GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "ADAT 1 Inputs 1+2 Stereo Link");
}

TEST_F(LinkButtonTest, ResettableLinkFollowsTheGroup)
{
    Rig rig(mTable, 2);
    rig.SetReal(kGroup, 2.0f);
    const View& view = *rig.At(1);
    // With group 2 selected only link 1 + 2 = 3 may be reset. Link 0 is the group itself, and 5
    // lies past the last link.
    EXPECT_FALSE(view.CanReset(0));
    EXPECT_FALSE(view.CanReset(1));
    EXPECT_TRUE(view.CanReset(3));
    EXPECT_FALSE(view.CanReset(4));
    EXPECT_FALSE(view.CanReset(5));
}

} // namespace
