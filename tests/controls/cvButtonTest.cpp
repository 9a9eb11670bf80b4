// The latching toggles: pictures, release inside with inclusive edges, the would-be look while held, double
// clicks, option-click resets, the gang of the output strips and the XL-only button's model flag.
#include "cvButtonFixture.h"

#include "controls/cvButton.h"
#include "controls/cvSkin.h"
#include "controls/cvButton3.h"
#include "controls/cvIsXLButton.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace cvtest;

namespace {

constexpr int kDim12 = 16;
constexpr int kPhantom14 = 28;
// Link 1 of the XL-only button: at zero it disables the button and forces its setting to zero.
constexpr int kModelFlag = 180;

// The button's rectangle {10, 30, 8, 20}: 20 by 12.
constexpr int32_t kWidth = 20;
constexpr int32_t kHeight = 12;

// Supplies the pictures for the plain, ganged and XL-only buttons; the later fixtures derive from
// it and add only their layout table.
class ButtonTest : public ButtonArchiveTest {
protected:
    ButtonTest()
        : ButtonArchiveTest({
              {"Mute.bmp", kWidth, kHeight, kArt},
              {"Mask.bmp", kWidth, kHeight, 0xFFFFFF},
              {"Cover.bmp", kWidth, kHeight, kCover}
          })
    {
    }
};

// One argument text with the colours expected while the value is 0 and 1. kPiece stands for the
// background's own pixel at the place that is tested.
struct PictureCase {
    const char* args;
    uint32_t unlit;
    uint32_t lit;
};

TEST_F(ButtonTest, PicturesFollowTheArgumentCount)
{
    // The number of pieces decides their meaning: three are picture, mask and background, two are
    // picture and background, one is the picture alone with black when unlit. Four pieces behave
    // like one, with no mask and no background. A picture that is missing from the archive leaves
    // the background showing even when lit.
    const PictureCase cases[] = {
        {"Mute.bmp\nMask.bmp\nBg.bmp", kPiece, kLitArt},
        {"Mute.bmp\nBg.bmp", kPiece, kArt},
        {"Mute.bmp", 0x000000, kArt},
        {"", 0x000000, 0x000000},
        {"Missing.bmp\nMask.bmp\nBg.bmp", kPiece, kPiece},
        {"Mute.bmp\nMask.bmp\nBg.bmp\nextra", 0x000000, kArt},
    };
    for (const PictureCase& c : cases) {
        const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, c.args, Links(kMute12))};
        Rig rig(table, 2);
        rig.Paint();
        EXPECT_EQ(rig.Pixel(10, 8), Expected(c.unlit, 10, 8)) << c.args;
        rig.Set(kMute12, 1.0f);
        rig.Paint();
        EXPECT_EQ(rig.Pixel(10, 8), Expected(c.lit, 10, 8)) << c.args;
        EXPECT_EQ(rig.Pixel(29, 19), Expected(c.lit, 29, 19)) << c.args;
        // The right and bottom edges lie outside when drawn.
        EXPECT_EQ(rig.Pixel(30, 20), 0x000000u) << c.args;
    }
}

TEST_F(ButtonTest, UnlitPictureIsTheBackgroundUnderTheButton)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12))};
    Rig rig(table, 2);
    rig.Paint();
    // The background's colour encodes the place: 0x0A and 0x08 are x = 10 and y = 8, 0x1D and 0x13
    // are x = 29 and y = 19. Checking both corners shows that the piece is cut at the button's
    // position and not from the image's top left.
    EXPECT_EQ(rig.Pixel(10, 8), 0x0A0840u);
    EXPECT_EQ(rig.Pixel(29, 19), 0x1D1340u);
}

// Where the mouse is let go, and whether that must flip the parameter. The press is at (15, 10) in
// each case.
struct ReleaseCase {
    int32_t x;
    int32_t y;
    bool writes;
};

TEST_F(ButtonTest, ReleaseInsideWithEveryEdgeIncludedFlipsOnce)
{
    // For the mouse the button spans x 10 to 30 and y 8 to 20 with both ends included, one column
    // and one row more than is drawn. The four misses each lie a single pixel beyond one edge.
    const ReleaseCase cases[] = {
        {15, 10, true}, {10, 8, true}, {30, 20, true}, {30, 8, true}, {10, 20, true},
        {31, 20, false}, {30, 21, false}, {9, 8, false}, {10, 7, false},
    };
    for (const ReleaseCase& c : cases) {
        const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                     Links(kMute12))};
        Rig rig(table, 2);
        rig.ClearLog();
        rig.Press(15, 10);
        rig.Poll();
        rig.Release(c.x, c.y);
        rig.Poll();
        // One flip gives exactly one host entry followed by one observer entry.
        const Strings expected = c.writes ? Strings{"host:12", "obs:12"} : Strings{};
        EXPECT_EQ(rig.log, expected) << c.x << "," << c.y;
        EXPECT_EQ(rig.Value(kMute12), c.writes ? 1.0f : 0.0f);
        // Tracking must end whether or not the release counted, or the next poll would go on
        // following the mouse.
        EXPECT_FALSE(rig.At(1)->IsTracking());
    }
}

TEST_F(ButtonTest, HeldButtonShowsTheWouldBeResultOnlyWhileThePointerIsInside)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12))};
    Rig rig(table, 2);
    const uint32_t piece = Place(10, 8);
    rig.Press(15, 10);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    // Only the window's mouse position changes and no event is sent, so the poll alone has to
    // notice that the pointer left and ask for a repaint.
    rig.window.SetMouse(40, 30);
    rig.Poll();
    EXPECT_TRUE(rig.gui->IsDirty());
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), piece);
    rig.window.SetMouse(12, 12);
    rig.Poll();
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    rig.ClearLog();
    rig.Release(12, 12);
    rig.Poll();
    EXPECT_EQ(rig.log, (Strings{"host:12", "obs:12"}));
    rig.Paint();
    // The same picture as while held, but now it comes from the stored value 1 and no longer from
    // the preview.
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
}

TEST_F(ButtonTest, ReleaseOutsideWritesNothingAndRestoresThePicture)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12))};
    Rig rig(table, 2);
    rig.ClearLog();
    rig.Press(15, 10);
    rig.Poll();
    rig.Release(50, 40);
    rig.Poll();
    rig.Paint();
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

// On means different from zero, so 0.4 shows the lit picture. The flip then writes 0, not the
// complement 0.6.
TEST_F(ButtonTest, AnyNonZeroValueIsOnAndItsReleaseWritesZero)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12))};
    Rig rig(table, 2);
    rig.Set(kMute12, 0.4f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    rig.Click(15, 10);
    EXPECT_EQ(rig.Value(kMute12), 0.0f);
}

// The rig sends three presses but only two releases. Flipping on release gives 0, 1, 0; counting
// the extra press as well would leave the mute on.
TEST_F(ButtonTest, DoubleClickFlipsTwiceNotThreeTimes)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12))};
    Rig rig(table, 2);
    rig.ClearLog();
    rig.DoubleClick(15, 10);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:12", "host:12"}));
    EXPECT_EQ(rig.Value(kMute12), 0.0f);
}

TEST_F(ButtonTest, OptionClickResetsEveryLinkAndNeverFlips)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12, kDim12))};
    Rig rig(table, 2);
    rig.Set(kMute12, 1.0f);
    rig.Set(kDim12, 1.0f);
    rig.ClearLog();
    rig.OptionClick(15, 10);
    // Lets the button see that the mouse is up. A flip on this release would add another `host:12`
    // after the two resets.
    rig.Poll();
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:12", "host:16"}));
    EXPECT_EQ(rig.Value(kMute12), 0.0f);
    EXPECT_EQ(rig.Value(kDim12), 0.0f);
}

// The click stores 1, the host puts 0 back from inside its callback, and the button must then show
// the stored 0 and not the 1 it wrote. Set informs observers only, so the hook does not call
// itself.
TEST_F(ButtonTest, ShowsTheValueStoredAfterTheHostReactedToTheWrite)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp",
                                                 Links(kMute12))};
    Rig rig(table, 2);
    // A host that refuses the change puts the parameter back while it is told.
    rig.host.mOnChange = [&rig](int index) {
        if (index == kMute12)
            rig.Set(kMute12, 0.0f);
    };
    rig.Click(15, 10);
    // The hook refers to the rig, so it is removed before the checks and the teardown.
    rig.host.mOnChange = nullptr;
    EXPECT_EQ(rig.As<cvButton>(1).GetShownValue(), 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
}

// Only a value equal to zero turns on. Negative zero compares equal to zero and gives 1; NaN
// compares equal to nothing and gives 0.
TEST_F(ButtonTest, FlipTurnsOnlyZeroOn)
{
    EXPECT_EQ(cvSkin::Flipped(0.0f), 1.0f);
    EXPECT_EQ(cvSkin::Flipped(-0.0f), 1.0f);
    EXPECT_EQ(cvSkin::Flipped(0.4f), 0.0f);
    EXPECT_EQ(cvSkin::Flipped(1.0f), 0.0f);
    EXPECT_EQ(cvSkin::Flipped(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// Four mute buttons ganged as in an output strip: each has its own parameter as link 0, the other three as
// links 1 to 3, the gang switch as link 4 and its hardware-control parameter as link 5.
class GangTest : public ButtonTest {
protected:
    // The buttons stand side by side, ten pixels wide, so x = 5 hits the first and x = 15 the
    // second. They have no mask, so a lit one shows kArt unchanged.
    const LayoutRecord mTable[5] = {
        Root(),
        Record(1, 0, 10, 0, 10, "cvButton3", 0, "Mute.bmp\nBg.bmp", Links(kMute12, kMute34, kMute56, kMute78, kLinkOutputs, 0)),
        Record(2, 10, 20, 0, 10, "cvButton3", 0, "Mute.bmp\nBg.bmp", Links(kMute34, kMute12, kMute56, kMute78, kLinkOutputs, 1)),
        Record(3, 20, 30, 0, 10, "cvButton3", 0, "Mute.bmp\nBg.bmp", Links(kMute56, kMute12, kMute34, kMute78, kLinkOutputs, 2)),
        Record(4, 30, 40, 0, 10, "cvButton3", 0, "Mute.bmp\nBg.bmp", Links(kMute78, kMute12, kMute34, kMute56, kLinkOutputs, 3)),
    };
};

TEST_F(GangTest, GangOnTurnsAllFourOnWhenAnyIsOn)
{
    Rig rig(mTable, 5);
    rig.Set(kMute56, 1.0f);
    rig.ClearLog();
    // Each button answers the gang switch by writing its own mute only, which gives one host entry
    // per button in table order. The value is 1 for all because one of the four was on.
    rig.Set(kLinkOutputs, 1.0f);
    for (const int index : {kMute12, kMute34, kMute56, kMute78})
        EXPECT_EQ(rig.Value(index), 1.0f) << index;
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:12", "host:13", "host:14", "host:15"}));
}

TEST_F(GangTest, GangOnWithNoneOnWritesZeroToAllFour)
{
    Rig rig(mTable, 5);
    rig.ClearLog();
    rig.Set(kLinkOutputs, 1.0f);
    // Zeros are written even though the mutes are zero already; the gang does not skip unchanged
    // values.
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:12", "host:13", "host:14", "host:15"}));
    for (const int index : {kMute12, kMute34, kMute56, kMute78})
        EXPECT_EQ(rig.Value(index), 0.0f) << index;
}

TEST_F(GangTest, GangedReleaseWritesTheFourLinksInOrderEachCompleteBeforeTheNext)
{
    Rig rig(mTable, 5);
    // Ganged while all are off, and only then is the first mute set, so the other three are still
    // 0 when the click comes. They are written all the same.
    rig.Set(kLinkOutputs, 1.0f);
    rig.Set(kMute12, 1.0f);
    rig.Paint();
    rig.ClearLog();
    rig.Click(5, 5);
    // Host and observer entries alternate, so each write has reached both before the next link is
    // written.
    EXPECT_EQ(rig.log, (Strings{"host:12", "obs:12", "host:13", "obs:13", "host:14", "obs:14", "host:15", "obs:15"}));
    for (const int index : {kMute12, kMute34, kMute56, kMute78})
        EXPECT_EQ(rig.Value(index), 0.0f) << index;
}

TEST_F(GangTest, UngangedReleaseWritesOnlyItsOwnParameter)
{
    Rig rig(mTable, 5);
    rig.ClearLog();
    rig.Click(15, 5);
    EXPECT_EQ(rig.log, (Strings{"host:13", "obs:13"}));
}

TEST_F(GangTest, GangedButtonShowsWhicheverOfTheFourChangedLast)
{
    Rig rig(mTable, 5);
    // Without the gang, a change of another mute must not alter the first button's picture.
    rig.Set(kMute34, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(1, 1), Place(1, 1));
    // Back to zero before ganging; otherwise the gang would switch on all four and the first
    // button would be lit by its own value.
    rig.Set(kMute34, 0.0f);
    rig.Set(kLinkOutputs, 1.0f);
    rig.Set(kMute78, 1.0f);
    rig.Paint();
    // The first button's own mute is still 0, yet it is lit because it shows the last report among
    // its ganged links. The picture and the parameter may therefore differ while ganged.
    EXPECT_EQ(rig.Value(kMute12), 0.0f);
    EXPECT_EQ(rig.Pixel(1, 1), kArt);
}

// Each block builds its own rig, so no gang state carries over. Without the gang only link 0 is
// reset; with it, links 0 to 3 and then link 5, the hardware parameter 0, but never link 4, the
// switch itself.
TEST_F(GangTest, OptionClickResetsOwnParameterAndWhileGangedTheOthersButNeverTheGang)
{
    {
        Rig rig(mTable, 5);
        rig.ClearLog();
        rig.OptionClick(5, 5);
        EXPECT_EQ(rig.HostWrites(), (Strings{"host:12"}));
    }
    {
        Rig rig(mTable, 5);
        rig.Set(kLinkOutputs, 1.0f);
        rig.ClearLog();
        rig.OptionClick(5, 5);
        EXPECT_EQ(rig.HostWrites(), (Strings{"host:12", "host:13", "host:14", "host:15", "host:0"}));
        EXPECT_EQ(rig.Value(kLinkOutputs), 1.0f);
    }
}

TEST_F(GangTest, GangWritesHappenWhenTheLayoutGetsItsPort)
{
    Rig rig(mTable, 5);
    rig.Set(kLinkOutputs, 1.0f);
    // Application writes made after the gang is on are not spread to the others, so the four now
    // disagree. The next announcement of the switch has to bring them together.
    rig.Set(kMute78, 1.0f);
    rig.Set(kMute12, 0.0f);
    rig.ClearLog();
    rig.gui->SetPort(nullptr);
    // Taking the port back announces the gang switch again, and each button gangs its own parameter.
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:12", "host:13", "host:14", "host:15"}));
    EXPECT_EQ(rig.Value(kMute12), 1.0f);
    rig.gui->SetPort(&rig.port);
}

// The result is always 0 or 1 here: a lone 0.25 gives 1 and is not passed on as it is.
TEST(GangArithmetic, AnyPositiveSumTurnsTheGangOn)
{
    EXPECT_EQ(cvButton3::GangedValue({0.0f, 0.0f, 1.0f, 0.0f}), 1.0f);
    EXPECT_EQ(cvButton3::GangedValue({0.0f, 0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(cvButton3::GangedValue({0.25f, 0.0f, 0.0f, 0.0f}), 1.0f);
}

class XLButtonTest : public ButtonTest {
protected:
    // The pieces are picture, mask, background, cover and the cover's mask. Link 0 is the setting,
    // link 1 the model flag.
    const LayoutRecord mTable[2] = {
        Root(),
        Record(1, 10, 30, 8, 20, "cvIsXLButton", 0, "Mute.bmp\nMask.bmp\nBg.bmp\nCover.bmp\nMask.bmp",
               Links(kPhantom14, kModelFlag)),
    };
};

TEST_F(XLButtonTest, ModelFlagZeroWritesZeroShowsTheCoverAndIgnoresPresses)
{
    Rig rig(mTable, 2);
    // The flag's default is 0: the first announcement already writes the parameter.
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:28"}));
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitCover);
    rig.ClearLog();
    rig.Click(15, 10);
    EXPECT_TRUE(rig.log.empty());
    // The press itself is refused, so there is no tracking that a later release could complete.
    EXPECT_FALSE(rig.At(1)->IsTracking());
}

TEST_F(XLButtonTest, OptionClickResetsTheSettingButNeverTheModelFlag)
{
    Rig rig(mTable, 2);
    // The flag is raised first, so the zero found at the end comes from the reset and not from the
    // disabled state.
    rig.Set(kModelFlag, 1.0f);
    rig.Set(kPhantom14, 1.0f);
    rig.ClearLog();
    rig.OptionClick(15, 10);
    rig.Poll();
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:28"}));
    EXPECT_EQ(rig.Value(kPhantom14), 0.0f);
    EXPECT_EQ(rig.Value(kModelFlag), 1.0f);
}

TEST_F(XLButtonTest, EveryReportOfAZeroFlagWritesZeroEvenWhenAlreadyZero)
{
    Rig rig(mTable, 2);
    rig.Set(kModelFlag, 1.0f);
    rig.Set(kPhantom14, 1.0f);
    rig.ClearLog();
    rig.Set(kModelFlag, 0.0f);
    // The setting is already 0 at this second report and is written again; the write follows the
    // report, not a change.
    rig.Set(kModelFlag, 0.0f);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:28", "host:28"}));
    EXPECT_EQ(rig.Value(kPhantom14), 0.0f);
}

TEST_F(XLButtonTest, FlagOnShowsTheValueAgainAndTakesPressesButRestoresNothing)
{
    Rig rig(mTable, 2);
    rig.ClearLog();
    rig.Set(kModelFlag, 1.0f);
    // A flag of 1 writes nothing. The setting keeps the 0 it was forced to, so the background
    // shows until the user clicks.
    EXPECT_TRUE(rig.HostWrites().empty());
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), Place(10, 8));
    rig.Click(15, 10);
    EXPECT_EQ(rig.Value(kPhantom14), 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    // No pressed look while held.
    rig.Press(15, 10);
    rig.Poll();
    rig.Paint();
    // A plain cvButton would show the background here, because flipping its value 1 previews 0.
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
}

TEST_F(XLButtonTest, ButtonDisabledWhileHeldKeepsItsParameterAtZero)
{
    Rig rig(mTable, 2);
    rig.Set(kModelFlag, 1.0f);
    rig.Press(15, 10);
    rig.Poll();
    rig.Set(kModelFlag, 0.0f);
    // Drops the zero written when the flag fell, so anything logged afterwards could only come
    // from the release.
    rig.ClearLog();
    rig.Release(15, 10);
    rig.Poll();
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.Value(kPhantom14), 0.0f);
}

// Unlike cvButton, two pieces here still mean picture and mask, so the lit colour is the masked
// one. The cover is absent, and the disabled button is black.
TEST_F(XLButtonTest, MissingArgumentsLeaveBlankPicturesAndDoNoHarm)
{
    const LayoutRecord table[] = {Root(), Record(1, 10, 30, 8, 20, "cvIsXLButton", 0, "Mute.bmp\nMask.bmp",
                                                 Links(kPhantom14, kModelFlag))};
    Rig rig(table, 2);
    rig.Set(kModelFlag, 1.0f);
    rig.Set(kPhantom14, 1.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), kLitArt);
    rig.Set(kModelFlag, 0.0f);
    rig.Paint();
    EXPECT_EQ(rig.Pixel(10, 8), 0x000000u);
}

} // namespace
