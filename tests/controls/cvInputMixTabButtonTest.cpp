// The input-group tabs: selecting a group, the disabled tab of a switched-off input and the analogue group
// it falls back to, and their pictures.
#include "cvButtonFixture.h"

#include "controls/cvInputMixTabButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

constexpr int kEnableAdat1 = 47;
constexpr uint32_t kOn = 0x40C080;
constexpr uint32_t kDisabled = 0x808080;
using Look = cvInputMixTabButton::Look;

// Both tabs link to the same group parameter, so selecting one is what unselects the other. The
// last argument is the group a tab stands for, 0 and 2 here, and the second is its disabled
// picture. The solid colours let a single pixel tell the looks apart.
class TabTest : public ButtonArchiveTest {
protected:
    TabTest()
        : ButtonArchiveTest({
              {"TabOn.bmp", 10, 10, kOn},
              {"TabOff.bmp", 10, 10, kDisabled}
          })
    {
    }

    // The analogue tab (no enable link) and the ADAT 1 tab.
    const LayoutRecord mTable[3] = {
        Root(),
        Record(1, 0, 10, 0, 10, "cvInputMixTabButton", 0, "TabOn.bmp\nBg.bmp\nBg.bmp\n0\n", Links(kGroup)),
        Record(2, 0, 10, 20, 30, "cvInputMixTabButton", 0, "TabOn.bmp\nTabOff.bmp\nBg.bmp\n2\n",
               Links(kGroup, kEnableAdat1)),
    };
};

TEST_F(TabTest, ClickSelectsTheTabsGroupEvenWhenAlreadySelected)
{
    Rig rig(mTable, 3);
    rig.ClearLog();
    rig.Click(5, 25);
    EXPECT_EQ(rig.Real(kGroup), 2.0f);
    // A tab selects rather than toggles: the second click writes group 2 again, giving a second
    // host and observer pair.
    rig.Click(5, 25);
    EXPECT_EQ(rig.log, (Strings{"host:179", "obs:179", "host:179", "obs:179"}));
    rig.Paint();
    EXPECT_EQ(rig.Pixel(0, 20), kOn);
    EXPECT_EQ(rig.Pixel(0, 0), Place(0, 0));
    // y 10 is the tab's bottom edge, one past its last painted row 9, and the press still counts
    // as a hit.
    rig.Click(0, 10);
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(0, 20), Place(0, 20));
    EXPECT_EQ(rig.Pixel(9, 9), kOn);
}

TEST_F(TabTest, SwitchingOffTheSelectedInputSelectsTheAnalogueGroup)
{
    Rig rig(mTable, 3);
    rig.SetReal(kGroup, 2.0f);
    rig.ClearLog();
    rig.Set(kEnableAdat1, 0.0f);
    // A change made through the rig is not logged as a host write, so the one entry is the tab's
    // own write of group 0.
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:179"}));
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(0, 20), kDisabled);
    EXPECT_EQ(rig.Pixel(0, 0), kOn);
    rig.ClearLog();
    rig.Click(5, 25);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.At(2)->IsTracking());
}

TEST_F(TabTest, SwitchingOffAnUnselectedInputOnlyDisablesItsTab)
{
    Rig rig(mTable, 3);
    rig.ClearLog();
    rig.Set(kEnableAdat1, 0.0f);
    EXPECT_TRUE(rig.HostWrites().empty());
    rig.Paint();
    EXPECT_EQ(rig.Pixel(0, 20), kDisabled);
    rig.Set(kEnableAdat1, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(0, 20), Place(0, 20));
}

TEST_F(TabTest, TabSelectedWhileItsInputIsOffFallsBackWhenTheLayoutGetsItsPort)
{
    // When the enable arrives, the group last reported is still 0 and there is nothing to fall
    // back from, so the check has to run again when group 2 arrives.
    Rig rig(mTable, 3);
    rig.gui->SetPort(nullptr);
    // Changed behind the layout's back: it learns of both only from the announcement, the enable first.
    rig.plugin.GetParameterObject(kGroup)->SetValue(2.0f);
    rig.plugin.GetParameterObject(kEnableAdat1)->SetValue(0.0f);
    rig.ClearLog();
    rig.gui->SetPort(&rig.port);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:179"}));
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
}

TEST_F(TabTest, SelectingTheGroupOfASwitchedOffInputFallsBackAtOnce)
{
    Rig rig(mTable, 3);
    rig.Set(kEnableAdat1, 0.0f);
    rig.ClearLog();
    rig.SetReal(kGroup, 2.0f);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:179"}));
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
}

TEST_F(TabTest, TabDisabledWhileHeldSelectsNothing)
{
    Rig rig(mTable, 3);
    // Polled once so that the tab is being held when its input goes off; the release over it must
    // then leave group 0 in place.
    rig.Press(5, 25);
    rig.Poll();
    rig.Set(kEnableAdat1, 0.0f);
    rig.ClearLog();
    rig.Release(5, 25);
    rig.Poll();
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
}

TEST_F(TabTest, OptionClickResetsTheGroupAndTheEnable)
{
    Rig rig(mTable, 3);
    // Group 3, not 2: with this tab's own group selected, switching its input off would already
    // have reset the group. The tab is disabled here and still takes the option-click.
    rig.SetReal(kGroup, 3.0f);
    rig.Set(kEnableAdat1, 0.0f);
    rig.ClearLog();
    rig.OptionClick(5, 25);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:179", "host:47"}));
    EXPECT_EQ(rig.Real(kGroup), 0.0f);
    EXPECT_EQ(rig.Value(kEnableAdat1), 1.0f);
}

struct LookCase {
    int32_t tab;
    float group;
    bool enabled;
    bool tracking;
    bool inside;
    Look look;
};

TEST(TabLook, DisabledWinsThenTheHeldPointerThenTheSelection)
{
    // The group is compared exactly, so 2.5 leaves tab 2 unselected, while cvInputButton::GroupOf
    // truncates. A held pointer inside shows the tab selected before the group changes; once it is
    // outside, the tab shows the real selection again.
    const LookCase cases[] = {
        {2, 2.0f, true, false, false, Look::Selected},
        {2, 1.0f, true, false, false, Look::Unselected},
        {2, 2.5f, true, false, false, Look::Unselected},
        {2, 2.0f, false, false, false, Look::Disabled},
        {2, 1.0f, false, true, true, Look::Disabled},
        {2, 1.0f, true, true, true, Look::Selected},
        {2, 1.0f, true, true, false, Look::Unselected},
        {2, 2.0f, true, true, false, Look::Selected},
    };
    for (const LookCase& c : cases)
        EXPECT_EQ(cvInputMixTabButton::LookFor(c.tab, c.group, c.enabled, c.tracking, c.inside), c.look)
            << c.tab << " " << c.group << " " << c.enabled << c.tracking << c.inside;
}

// One character is read: '1' minus '0' gives 1 for "12", so a tab number has a single digit. A
// null argument counts as tab 0.
TEST(TabNumber, IsTheFirstCharactersDistanceFromZero)
{
    EXPECT_EQ(cvInputMixTabButton::TabIndexOf("3"), 3);
    EXPECT_EQ(cvInputMixTabButton::TabIndexOf("12"), 1);
    EXPECT_EQ(cvInputMixTabButton::TabIndexOf("0\n"), 0);
    EXPECT_EQ(cvInputMixTabButton::TabIndexOf(nullptr), 0);
}

} // namespace
