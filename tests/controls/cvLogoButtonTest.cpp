// The logo button: an invisible hot spot that flips its parameter on a click released inside.
#include "cvButtonFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

// The parameter's index, which the log entries below repeat as "host:27" and "obs:27".
constexpr int kSelectUnit = 27;

class LogoButtonTest : public ButtonArchiveTest {
protected:

    const LayoutRecord mTable[2] = {Root(), Record(1, 10, 30, 8, 20, "cvLogoButton", 0, "", Links(kSelectUnit))};
};

TEST_F(LogoButtonTest, ClickInsideFlipsAndNothingIsEverDrawn)
{
    Rig rig(mTable, 2);
    rig.Paint();
    rig.ClearLog();
    // (30, 20) is the right and bottom edge itself, which still counts as inside for a release.
    // The later click at (10, 8) covers the opposite corner.
    rig.Click(30, 20);
    EXPECT_EQ(rig.log, (Strings{"host:27", "obs:27"}));
    EXPECT_EQ(rig.Value(kSelectUnit), 1.0f);
    EXPECT_FALSE(rig.gui->IsDirty());
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), 0x000000u);
    rig.Click(10, 8);
    EXPECT_EQ(rig.Value(kSelectUnit), 0.0f);
}

TEST_F(LogoButtonTest, ReleaseOutsideWritesNothing)
{
    Rig rig(mTable, 2);
    rig.ClearLog();
    rig.Press(20, 10);
    rig.Poll();
    // x = 9 is one pixel left of the control's edge at 10, the nearest miss on that side.
    rig.Release(9, 10);
    rig.Poll();
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.At(1)->IsTracking());
}

} // namespace
