// The sample-rate LEDs: the press band, exact index comparison, pressing and lighting in a column, the
// enable link, missing images and Option-click.
#include "controls/cvRateLed.h"
#include "controls/cvSkin.h"

#include "cvSlidersTestSupport.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using cvsliders::LoggedPanel;
using cvtest::Record;
using Strings = std::vector<std::string>;

namespace {

// Through a full mask the blend keeps 255/256 of the art: (c * 255) >> 8 per channel.
constexpr uint32_t kLedColour = 0xFF2000;
// Per channel: 255 * 255 >> 8 = 254 (0xFE), 32 * 255 >> 8 = 31 (0x1F), and 0 stays 0.
constexpr uint32_t kLit = 0xFE1F00;
constexpr uint32_t kGreyColour = 0x808080;
// 128 * 255 >> 8 = 127, or 0x7F, in each channel.
constexpr uint32_t kGrey = 0x7F7F7F;

// Argument order is lit art, grey art, background, mask and then the index, which is the value the
// LED writes and compares itself with. The four strings differ only in that last digit.
constexpr const char* kArgs1 = "SampleRateLed.bmp\nGrayLed.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n1";
constexpr const char* kArgs2 = "SampleRateLed.bmp\nGrayLed.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n2";
constexpr const char* kArgs3 = "SampleRateLed.bmp\nGrayLed.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n3";
constexpr const char* kArgs4 = "SampleRateLed.bmp\nGrayLed.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n4";

// The main layout's column: neighbours overlap by a row.
constexpr Rect kLed1{274, 313, 307, 320};
// Row 319 lies in this rectangle and in the one above it. The press bands settle who owns such
// rows: LED 1 takes 309 to 317 and this one 321 to 330, so no press can reach both.
constexpr Rect kLed2{274, 313, 319, 333};
constexpr Rect kLed3{274, 313, 331, 344};
constexpr Rect kLed4{274, 313, 343, 356};

// For kLed1, with top 307 and bottom 320, the band is rows 309 to 317 inclusive. Across, both
// edges count, so x runs from 274 to 313.
TEST(cvRateLedBand, PressesCountTwoRowsBelowTheTopToThreeAboveTheBottom)
{
    const struct {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {274, 308, false}, {274, 309, true},  {313, 317, true}, {313, 318, false},
        {273, 312, false}, {314, 312, false}, {290, 307, false}, {290, 320, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::InPressBand(kLed1, c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(cvRateLedBand, ValuesEqualTheIndexOnlyExactly)
{
    // 3.0000002 and 2.9999998 become the floats next to 3 on either side, so these cases leave no
    // room for a tolerance. NaN equals no index, not even 0.
    const struct {
        float value;
        int32_t index;
        bool equal;
    } cases[] = {
        {3.0f, 3, true},   {0.0f, 0, true},           {-0.0f, 0, true},
        {3.0000002f, 3, false}, {2.9999998f, 3, false}, {std::nanf(""), 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::IsIndex(c.value, c.index), c.equal) << c.value << ", " << c.index;
}

class cvRateLedPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        cvtest::ResetArchive();
        cvtest::AddPlaceBackground("Background.bmp", 330, 370);
        cvtest::AddSolid("SampleRateLed.bmp", 39, 13, kLedColour);
        cvtest::AddSolid("GrayLed.bmp", 39, 13, kGreyColour);
        cvtest::AddFullMask("SampleRateLedMask.bmp", 39, 13);
    }
    void TearDown() override { cvtest::ResetArchive(); }

    // Four LEDs share the sample-rate parameter as their first link, so a write by one must also
    // repaint the one that was lit. None has a third link, which is the one that can disable an
    // LED.
    static LoggedPanel MakeColumn()
    {
        return LoggedPanel(330, 370,
                           {Record(1, kLed1, "cvRateLed", 0, kArgs1, Links(Param::kSampleRate, Param::kInUse)),
                            Record(2, kLed2, "cvRateLed", 0, kArgs2, Links(Param::kSampleRate, Param::kInUse)),
                            Record(3, kLed3, "cvRateLed", 0, kArgs3, Links(Param::kSampleRate, Param::kInUse)),
                            Record(4, kLed4, "cvRateLed", 0, kArgs4, Links(Param::kSampleRate, Param::kInUse))});
    }
    // The LED's middle column, two rows into its band.
    static uint32_t Shown(LoggedPanel& panel, const Rect& rect) { return panel->Pixel(290, rect.top + 4); }
};

TEST_F(cvRateLedPanel, PressWritesTheIndexAndOnlyTheSelectedLedIsLit)
{
    LoggedPanel panel = MakeColumn();
    EXPECT_EQ(panel->As<cvRateLed>(3)->GetIndex(), 3);
    panel->Open();
    panel->Paint();
    // The default rate code is 2.
    EXPECT_EQ(Shown(panel, kLed1), cvtest::Place(290, kLed1.top + 4));
    EXPECT_EQ(Shown(panel, kLed2), kLit);

    panel.Clear();
    // Row 336 is inside LED 3's band of 333 to 341. The whole click gives one write, seen first by
    // the host and then by the observer, so the release adds nothing.
    panel->Click(290, kLed3.top + 5);
    EXPECT_EQ(panel.Writes(), (Strings{"host:41", "obs:41"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 3.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed2), cvtest::Place(290, kLed2.top + 4));
    EXPECT_EQ(Shown(panel, kLed3), kLit);
    // The lit art is composed over the LED's own piece of the background.
    EXPECT_EQ(panel->Pixel(274, kLed3.top), kLit);
    EXPECT_FALSE(panel->mGUI->IsDirty());
}

TEST_F(cvRateLedPanel, RowsNearTheEdgesBelongToNoLed)
{
    // LED 3 spans rows 331 to 343. Its band is 333 to 341, so rows 332 and 342 are the nearest
    // misses, and row 332 is also below the band of LED 2, which ends at 330.
    const struct {
        int32_t y;
        bool writes;
    } cases[] = {
        {kLed3.top + 1, false}, {kLed3.top + 2, true}, {kLed3.bottom - 3, true}, {kLed3.bottom - 2, false},
    };
    for (const auto& c : cases) {
        // A new panel puts the rate back to its default of 2, so a press on LED 3 is a real change
        // in every case.
        LoggedPanel panel = MakeColumn();
        panel->Open();
        panel.Clear();
        panel->Click(290, c.y);
        EXPECT_EQ(!panel.Writes().empty(), c.writes) << c.y;
    }
}

TEST_F(cvRateLedPanel, OnlyThePressActsAndTheLedDoesNotTrack)
{
    LoggedPanel panel = MakeColumn();
    panel->Open();
    // Starts from a rate other than 4, so that the write by LED 4 shows in the value.
    panel->mPlugin.SetParameterReal(Param::kSampleRate, 1.0f);
    panel.Clear();
    // A release with no press before it, inside the band, must write nothing.
    panel->mGUI->MouseButton(290, kLed4.top + 5, 0, false);
    EXPECT_TRUE(panel.Writes().empty());
    // Only the press is sent. The value is expected to be 4 already while the button is held, so
    // the LED has no need to track the pointer.
    panel->Press(290, kLed4.top + 5);
    EXPECT_FALSE(panel->As<cvRateLed>(4)->IsTracking());
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 4.0f);
}

TEST_F(cvRateLedPanel, ALedWithItsEnableOffShowsGreyAndIgnoresChangesAndPresses)
{
    // The third link, kModelXL here, is the enable. It starts at zero, so both LEDs show grey,
    // including LED 2, whose index matches the default rate.
    LoggedPanel panel(
        330, 370,
        {Record(1, kLed1, "cvRateLed", 0, kArgs1, Links(Param::kSampleRate, Param::kInUse, Param::kModelXL)),
         Record(2, kLed2, "cvRateLed", 0, kArgs2, Links(Param::kSampleRate, Param::kInUse, Param::kModelXL))});
    panel->Open();
    panel->Paint();
    EXPECT_FALSE(panel->As<cvRateLed>(2)->IsEnabled());
    EXPECT_EQ(Shown(panel, kLed1), kGrey);
    EXPECT_EQ(Shown(panel, kLed2), kGrey);

    panel.Clear();
    panel->Click(290, kLed1.top + 5);
    EXPECT_TRUE(panel.Writes().empty());

    // Unseen while disabled: LED 2 still holds the code 2 it saw before.
    panel->mPlugin.SetParameterReal(Param::kSampleRate, 1.0f);
    // Enabling repaints each LED from the value it last took in, not from the parameter. The rate
    // is 1 by now, but LED 2 still holds 2 and lights, while LED 1 stays dark.
    panel->mPlugin.SetParameter(Param::kModelXL, 1.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed1), cvtest::Place(290, kLed1.top + 4));
    EXPECT_EQ(Shown(panel, kLed2), kLit);
    // The rate is already 1, but setting it again still reaches the LEDs. Now enabled, they take
    // it in, and the light moves from LED 2 to LED 1.
    panel->mPlugin.SetParameterReal(Param::kSampleRate, 1.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed1), kLit);
    EXPECT_EQ(Shown(panel, kLed2), cvtest::Place(290, kLed2.top + 4));
}

TEST_F(cvRateLedPanel, MissingImagesPaintNothingOrLeaveTheArtOut)
{
    // Rate code 2, the default, is selected throughout.
    const uint32_t piece = cvtest::Place(290, kLed2.top + 4);
    // Without the background or the mask nothing is painted and the index stays 0, even though the
    // digit is given. Missing lit art still leaves the index at 2 and shows the plain piece. With
    // the digit left out the index is 0, which does not match rate 2, so the LED looks unlit.
    const struct {
        const char* args;
        uint32_t shown;
        int32_t index;
    } cases[] = {
        {"SampleRateLed.bmp\nGrayLed.bmp\nMissing.bmp\nSampleRateLedMask.bmp\n2", 0x000000, 0},
        {"SampleRateLed.bmp\nGrayLed.bmp\nBackground.bmp\nMissing.bmp\n2", 0x000000, 0},
        {"Missing.bmp\nGrayLed.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n2", piece, 2},
        {"SampleRateLed.bmp\nGrayLed.bmp\nBackground.bmp\nSampleRateLedMask.bmp", piece, 0},
        {"SampleRateLed.bmp", 0x000000, 0},
        {"", 0x000000, 0},
    };
    for (const auto& c : cases) {
        LoggedPanel panel(330, 370,
                          {Record(1, kLed2, "cvRateLed", 0, c.args, Links(Param::kSampleRate, Param::kInUse))});
        panel->Open();
        panel->Paint();
        EXPECT_EQ(panel->As<cvRateLed>(1)->GetIndex(), c.index) << c.args;
        EXPECT_EQ(Shown(panel, kLed2), c.shown) << c.args;
        // Even an LED that has nothing to paint must come out of Paint clean, or the panel would
        // go on asking to be redrawn.
        EXPECT_FALSE(panel->mGUI->IsDirty()) << c.args;
    }
}

TEST_F(cvRateLedPanel, AnLedWithoutImagesWritesZeroWhenPressed)
{
    LoggedPanel panel(330, 370, {Record(1, kLed2, "cvRateLed", 0, "", Links(Param::kInputMixGroup))});
    panel->Open();
    // An LED with no arguments has index 0, so the group is moved to 3 first to make the write of
    // 0 visible. Pressing does not depend on having pictures.
    panel->mPlugin.SetParameterReal(Param::kInputMixGroup, 3.0f);
    panel.Clear();
    panel->Click(290, kLed2.top + 5);
    EXPECT_EQ(panel.Writes(), (Strings{"host:179", "obs:179"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kInputMixGroup), 0.0f);
}

TEST_F(cvRateLedPanel, AMissingGreyArtLeavesThePlainPieceWhileDisabled)
{
    // The background and mask are there, so the disabled picture is still built, just without grey
    // art over it.
    LoggedPanel panel(
        330, 370,
        {Record(1, kLed2, "cvRateLed", 0, "SampleRateLed.bmp\nMissing.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n2",
                Links(Param::kSampleRate, Param::kInUse, Param::kModelXL))});
    panel->Open();
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed2), cvtest::Place(290, kLed2.top + 4));
}

TEST_F(cvRateLedPanel, OptionClickResetsTheRateAloneAndTheTipNamesIt)
{
    LoggedPanel panel = MakeColumn();
    panel->Open();
    // The rate is set to the index of the very LED that is pressed. An ordinary press would leave
    // it at 4, so the 2 expected below can only come from the reset to the default.
    panel->mPlugin.SetParameterReal(Param::kSampleRate, 4.0f);
    panel->mPlugin.SetParameter(Param::kInUse, 1.0f);
    panel.Clear();
    panel->SetOption(true);
    panel->mGUI->MouseButton(290, kLed4.top + 5, 0, true);
    EXPECT_EQ(panel.Writes(), (Strings{"host:41", "obs:41"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 2.0f);
    // kInUse is the LED's second link and was set to 1 above. It must keep that value, as the
    // reset reaches the first link only.
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kInUse), 1.0f);

    char tip[64] = "";
    panel->As<cvRateLed>(4)->GetMouseoverText(tip, sizeof tip);
    EXPECT_STREQ(tip, "Select Sample Rate");
}

} // namespace
