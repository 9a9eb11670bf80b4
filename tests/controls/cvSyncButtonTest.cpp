// The S/PDIF lamp: shows its parameter, ignores the mouse.
#include "cvButtonFixture.h"

#include <gtest/gtest.h>

using namespace cvtest;

namespace {

constexpr int kEnableSpdif = 46;

class SyncButtonTest : public ButtonArchiveTest {
protected:
    SyncButtonTest()
        : ButtonArchiveTest({
              {"Enable.bmp", 20, 12, kArt},
              {"Mask.bmp", 20, 12, 0xFFFFFF}
          })
    {
    }

    // The view is 20 by 12, the size of both images added above, so pixel (10, 8) is the art's
    // first pixel.
    const LayoutRecord mTable[2] = {
        Root(), Record(1, 10, 30, 8, 20, "cvSyncButton", 0, "Enable.bmp\nMask.bmp\nBg.bmp", Links(kEnableSpdif)),
    };
};

TEST_F(SyncButtonTest, ShowsWhetherItsParameterIsOn)
{
    Rig rig(mTable, 2);
    // Nothing sets the parameter before this, so the lit art expected below comes from its
    // starting value.
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    rig.Set(kEnableSpdif, 0.0f);
    EXPECT_TRUE(rig.gui->IsDirty());
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

TEST_F(SyncButtonTest, ClickChangesNothing)
{
    Rig rig(mTable, 2);
    rig.ClearLog();
    // The click lies inside 10..30 by 8..20, so the empty log is not the result of a miss.
    rig.Click(15, 10);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.At(1)->IsTracking());
}

} // namespace
