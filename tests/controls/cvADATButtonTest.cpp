// The ADAT lamps: the input's enable forced to its availability on every report, the cover while
// unavailable, and the mouse ignored.
#include "cvButtonFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

// Link 0 of the lamp is the enable it shows and writes; link 1 is the availability it only listens
// to.
constexpr int kEnableAdat1 = 47;
constexpr int kAdat1Available = 49;

class ADATButtonTest : public ButtonArchiveTest {
protected:
    ADATButtonTest()
        : ButtonArchiveTest({
              {"Enable.bmp", 20, 12, kArt},
              {"Mask.bmp", 20, 12, 0xFFFFFF},
              {"Cover.bmp", 20, 12, kCover}
          })
    {
    }

    // The arguments name the picture and its mask, the background, then the cover and its mask.
    // Both masks are white, so the tests expect the kLit colours.
    const LayoutRecord mTable[2] = {
        Root(), Record(1, 10, 30, 8, 20, "cvADATButton", 0, "Enable.bmp\nMask.bmp\nBg.bmp\nCover.bmp\nMask.bmp\n1",
                       Links(kEnableAdat1, kAdat1Available)),
    };
};

TEST_F(ADATButtonTest, UnavailableInputIsSwitchedOffAndCovered)
{
    Rig rig(mTable, 2);
    // The availability's default is 0: the first announcement switches the input off.
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:47"}));
    EXPECT_EQ(rig.Value(kEnableAdat1), 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitCover);
}

TEST_F(ADATButtonTest, EveryAvailabilityReportWritesItToTheEnable)
{
    Rig rig(mTable, 2);
    rig.Set(kEnableAdat1, 0.0f);
    rig.ClearLog();
    rig.Set(kAdat1Available, 1.0f);
    // The second report repeats the value and must still write, so a shortcut that acts only on a
    // change would fail here.
    rig.Set(kAdat1Available, 1.0f);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:47", "host:47"}));
    EXPECT_EQ(rig.Value(kEnableAdat1), 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    // The application may switch the enable off while the input is available. Nothing forces it
    // back until the next availability report, so the background shows.
    rig.Set(kEnableAdat1, 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
    rig.ClearLog();
    rig.Set(kAdat1Available, 0.0f);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:47"}));
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitCover);
}

TEST_F(ADATButtonTest, WriteReachesTheHostWhichMayReactToIt)
{
    // Declared before the rig so that it outlives it: the hook below keeps a reference and stays
    // installed while the rig is torn down.
    std::vector<float> seen;
    Rig rig(mTable, 2);
    rig.Set(kAdat1Available, 1.0f);
    // Installed after the first announcements, so only the last report is recorded. Reading the
    // value inside the callback shows that the new value is stored before the host is told.
    rig.host.mOnChange = [&](int index) {
        if (index == kEnableAdat1)
            seen.push_back(rig.Value(kEnableAdat1));
    };
    rig.Set(kAdat1Available, 0.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.0f}));
}

TEST_F(ADATButtonTest, OptionClickResetsTheEnableButNeverTheAvailability)
{
    Rig rig(mTable, 2);
    rig.Set(kAdat1Available, 1.0f);
    rig.Set(kEnableAdat1, 1.0f);
    rig.ClearLog();
    rig.OptionClick(15, 10);
    rig.Poll();
    EXPECT_EQ(rig.Value(kAdat1Available), 1.0f);
    // Any write to the enable is accepted here; only a write to the availability fails.
    for (const std::string& write : rig.HostWrites())
        EXPECT_NE(write, "host:" + std::to_string(kAdat1Available));
}

TEST_F(ADATButtonTest, ClickChangesNothing)
{
    Rig rig(mTable, 2);
    // Made available first, so that the ignored click cannot be put down to the cover. The log
    // holds host and observer entries, so an empty one means no parameter was written.
    rig.Set(kAdat1Available, 1.0f);
    rig.ClearLog();
    rig.Click(15, 10);
    EXPECT_TRUE(rig.log.empty());
}

} // namespace
