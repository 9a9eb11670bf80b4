// The balance slider: handle placement and snapping, the pointer-to-value mapping, its arguments, and
// dragging, drawing and resetting through the editor.
#include "controls/cvHSlider.h"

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

// No channel is zero, so each loses exactly one when drawn: 0xE0 becomes 0xDF.
constexpr uint32_t kHandleColour = 0xE02010;
// Through a full mask the blend keeps 255/256 of the art: (c * 255) >> 8 per channel.
constexpr uint32_t kDrawnHandle = 0xDF1F0F;

TEST(cvHSliderArithmetic, TravelIsWidthLessHandleLessThreeAndAtLeastOne)
{
    // 112 - 10 - 3 is 99. A handle of 108 meets the floor exactly, while 109 gives 0 and 200 gives
    // -91, both raised to 1. Travel is the divisor that turns a pointer position into a value.
    const struct {
        int32_t width, handle, expected;
    } cases[] = {
        {112, 10, 99}, {112, 108, 1}, {112, 109, 1}, {112, 200, 1}, {20, 0, 17}, {4, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvHSlider::Travel(c.width, c.handle), c.expected) << c.width << ", " << c.handle;
}

TEST(cvHSliderArithmetic, HandleLeftEdgeSnapsToTheStepAndStaysOnTheTravel)
{
    // The edge is trunc((travel * value + step / 2) / step) * step + 1, with step / 2 in whole
    // numbers. For 99, 4 and 0.5 that is trunc(51.5 / 4) = 12 steps, or 49. At value 1 the same
    // step gives 25 steps and 101; a 10-pixel handle then ends at 111, still inside the 112
    // pixels. Values outside 0 to 1 are clamped, NaN counts as 0, and a step below 1 counts as 1.
    const struct {
        int32_t travel, step;
        float value;
        int32_t expected;
    } cases[] = {
        {99, 1, 0.5f, 50},  {99, 1, 0.0f, 1},   {99, 1, 1.0f, 100}, {99, 1, 0.25f, 25},
        {99, 4, 0.5f, 49},  {99, 4, 0.0f, 1},   {99, 4, 1.0f, 101}, {99, 10, 0.3f, 31},
        {99, 1, 2.0f, 100}, {99, 1, -1.0f, 1},  {99, 1, std::nanf(""), 1},
        {99, 0, 0.5f, 50},  {99, -4, 0.5f, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvHSlider::HandleLeft(c.travel, c.step, c.value), c.expected)
            << c.travel << ", " << c.step << ", " << c.value;
}

TEST(cvHSliderArithmetic, PointerPutsTheHandleCentreUnderItSnappedAndClamped)
{
    // Half the handle is taken off the offset, the result p is snapped to the nearest step,
    // clamped to the travel and divided by it. With step 4, p = 57 gives trunc(59 / 4) = 14 steps,
    // or 56, while p = 58 gives 15 steps, or 60. A travel of 0 gives 0 instead of a division by
    // zero.
    const struct {
        int32_t offset, handle, travel, step;
        float expected;
    } cases[] = {
        {60, 10, 99, 1, 55.0f / 99.0f},
        {-3, 10, 99, 1, 0.0f},
        {200, 10, 99, 1, 1.0f},
        {5, 10, 99, 1, 0.0f},
        {104, 10, 99, 1, 1.0f},
        {62, 10, 99, 4, 56.0f / 99.0f}, // p = 57
        {63, 10, 99, 4, 60.0f / 99.0f}, // p = 58
        {4, 10, 99, 4, 0.0f},           // p = -1 snaps to 0
        {60, 11, 99, 1, 55.0f / 99.0f}, // half of an odd width is truncated
        {60, 10, 99, 0, 55.0f / 99.0f}, // a step below 1 acts as 1
        {60, 10, 0, 1, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(cvHSlider::ValueAt(c.offset, c.handle, c.travel, c.step), c.expected)
            << c.offset << ", " << c.handle << ", " << c.travel << ", " << c.step;
}

// A 112-pixel balance slider at (20, 30) bound to parameter 53 (default 0.5), with a 10 x 9 handle.
class cvHSliderPanel : public ::testing::Test {
protected:
    static constexpr int32_t kLeft = 20;
    static constexpr int32_t kTop = 30;
    // The slider is 15 rows high and the handle 9, so the rows from 9 down keep showing the
    // background.
    static constexpr Rect kRect{kLeft, kLeft + 112, kTop, kTop + 15};

    void SetUp() override
    {
        cvtest::ResetArchive();
        cvtest::AddPlaceBackground("Background.bmp", 160, 60);
        cvtest::AddSolid("XFaderHandle.bmp", 10, 9, kHandleColour);
        cvtest::AddFullMask("XFaderHandleMask.bmp", 10, 9);
        // One column narrower than the handle, to test a mask that does not fit.
        cvtest::AddFullMask("WrongMask.bmp", 9, 9);
    }
    void TearDown() override { cvtest::ResetArchive(); }

    static LoggedPanel Make(const char* args)
    {
        return LoggedPanel(160, 60, {Record(1, kRect, "cvHSlider", 0, args, Links(Param::kBalanceOutputs12))});
    }
    static cvHSlider* Slider(LoggedPanel& panel) { return panel->As<cvHSlider>(1); }

    // The order is handle, handle mask, tray mask, background, then an optional step. SetUp does
    // not add the tray mask and other tests leave its line empty, so the slider has to draw
    // without it.
    static constexpr const char* kArgs = "XFaderHandle.bmp\nXFaderHandleMask.bmp\nXFaderTrayMask.bmp\nBackground.bmp";
};

TEST_F(cvHSliderPanel, ArgumentsGiveTravelAndStep)
{
    // The step is read only when there are exactly five arguments and the background is found;
    // otherwise it stays 1. A missing handle leaves a travel of 1, and too few arguments leave it
    // at 0.
    const struct {
        const char* args;
        int32_t travel, step;
    } cases[] = {
        {kArgs, 99, 1},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp\n4", 99, 4},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp\n0", 99, 1},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp\n-3", 99, 1},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp\n4\nextra", 99, 1},
        {"Missing.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp", 1, 1},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nMissing.bmp\n4", 99, 1},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n", 0, 1},
    };
    for (const auto& c : cases) {
        // There is no Open here: travel and step are already set once the panel is built.
        LoggedPanel panel = Make(c.args);
        EXPECT_EQ(Slider(panel)->GetTravel(), c.travel) << c.args;
        EXPECT_EQ(Slider(panel)->GetStep(), c.step) << c.args;
    }
}

TEST_F(cvHSliderPanel, DrawsTheHandleOverTheBackgroundPieceAtItsValue)
{
    LoggedPanel panel = Make(kArgs);
    panel->Open();
    panel->Paint();
    // Value 0.5 puts the handle's left edge 50 pixels in.
    EXPECT_EQ(panel->Pixel(kLeft + 49, kTop), cvtest::Place(kLeft + 49, kTop));
    // Columns 50 to 59 and rows 0 to 8 hold the handle; the checks around them hit the first pixel
    // beyond it on the left, the right and below.
    EXPECT_EQ(panel->Pixel(kLeft + 50, kTop), kDrawnHandle);
    EXPECT_EQ(panel->Pixel(kLeft + 59, kTop + 8), kDrawnHandle);
    EXPECT_EQ(panel->Pixel(kLeft + 60, kTop), cvtest::Place(kLeft + 60, kTop));
    EXPECT_EQ(panel->Pixel(kLeft + 55, kTop + 9), cvtest::Place(kLeft + 55, kTop + 9));
    EXPECT_EQ(panel->Pixel(kLeft + 111, kTop + 14), cvtest::Place(kLeft + 111, kTop + 14));
    EXPECT_FALSE(panel->mGUI->IsDirty());

    panel->mPlugin.SetParameter(Param::kBalanceOutputs12, 0.0f);
    EXPECT_TRUE(panel->mGUI->IsDirty());
    panel->Paint();
    EXPECT_EQ(panel->Pixel(kLeft, kTop), cvtest::Place(kLeft, kTop));
    // At value 0 the edge is at 1, not 0, so the first column still shows the background.
    EXPECT_EQ(panel->Pixel(kLeft + 1, kTop), kDrawnHandle);
    // The handle was here before. Its pixels are gone because the background piece is drawn again
    // under the new position.
    EXPECT_EQ(panel->Pixel(kLeft + 50, kTop), cvtest::Place(kLeft + 50, kTop));
}

TEST_F(cvHSliderPanel, MissingPiecesPaintNothingAndAMaskOfAnotherSizeLeavesTheArtOut)
{
    // Without the handle, the background or enough arguments nothing is painted and the pixel
    // stays black. A missing or ill-fitting mask leaves out only the handle, so the background
    // piece still appears.
    const struct {
        const char* args;
        uint32_t atHandle;
    } cases[] = {
        {"Missing.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp", 0x000000},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nMissing.bmp", 0x000000},
        {"XFaderHandle.bmp\nXFaderHandleMask.bmp", 0x000000},
        {"XFaderHandle.bmp\nWrongMask.bmp\n\nBackground.bmp", cvtest::Place(kLeft + 50, kTop)},
        {"XFaderHandle.bmp\nMissing.bmp\n\nBackground.bmp", cvtest::Place(kLeft + 50, kTop)},
    };
    for (const auto& c : cases) {
        LoggedPanel panel = Make(c.args);
        panel->Open();
        panel->Paint();
        EXPECT_EQ(panel->Pixel(kLeft + 50, kTop), c.atHandle) << c.args;
        // The slider must count as painted even when it had nothing to draw, or it would stay
        // dirty after every paint.
        EXPECT_FALSE(panel->mGUI->IsDirty()) << c.args;
    }
}

TEST_F(cvHSliderPanel, DragWritesWhereThePointerPutsTheHandleCentre)
{
    LoggedPanel panel = Make(kArgs);
    panel->Open();
    panel.Clear();
    panel->Press(kLeft + 60, kTop + 5);
    panel->MoveTo(kLeft + 60, kTop + 5);
    // The press and the poll at the same point give one write between them, not two.
    EXPECT_EQ(panel.Writes(), (Strings{"host:53", "obs:53"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kBalanceOutputs12), 55.0f / 99.0f);

    panel->MoveTo(kLeft - 3, kTop + 5);
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kBalanceOutputs12), 0.0f);
    // This point is outside both the slider and the 160 x 60 window. The drag goes on there, and
    // the value is clamped to the end of the travel.
    panel->MoveTo(kLeft + 200, kTop + 40);
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kBalanceOutputs12), 1.0f);
    panel->Paint();
    EXPECT_EQ(panel->Pixel(kLeft + 100, kTop), kDrawnHandle);
    EXPECT_EQ(panel->Pixel(kLeft + 99, kTop), cvtest::Place(kLeft + 99, kTop));
}

TEST_F(cvHSliderPanel, ThePointerMustMoveBeforeAnotherWriteEvenAcrossDrags)
{
    LoggedPanel panel = Make(kArgs);
    panel->Open();
    panel->Press(kLeft + 40, kTop + 5);
    panel->MoveTo(kLeft + 40, kTop + 5);
    panel->Release(kLeft + 40, kTop + 5);
    EXPECT_FALSE(Slider(panel)->IsTracking());
    panel.Clear();

    // The button is up, so this move writes nothing. The press that follows is at the point where
    // the last drag ended, and the slider still remembers that position, so it writes nothing
    // either. One pixel of movement is enough for the next write.
    panel->MoveTo(kLeft + 40, kTop + 5);
    panel->Press(kLeft + 40, kTop + 5);
    panel->MoveTo(kLeft + 40, kTop + 5);
    EXPECT_TRUE(panel.Writes().empty());
    panel->MoveTo(kLeft + 41, kTop + 5);
    EXPECT_EQ(panel.Writes(), (Strings{"host:53", "obs:53"}));
}

TEST_F(cvHSliderPanel, AReleaseThatReachesTheSliderEndsTrackingWithoutAFurtherStep)
{
    LoggedPanel panel = Make(kArgs);
    panel->Open();
    panel->Press(kLeft + 40, kTop + 5);
    EXPECT_TRUE(Slider(panel)->IsTracking());
    panel.Clear();
    // The mouse state is moved before the event is sent, so a slider that was still tracking would
    // see a new position in the poll below and write it.
    panel->mWindow.SetMouse(kLeft + 70, kTop + 5);
    panel->mWindow.SetButton(false);
    panel->mGUI->MouseButton(kLeft + 70, kTop + 5, 0, false);
    EXPECT_FALSE(Slider(panel)->IsTracking());
    panel->mGUI->TrackMouse();
    EXPECT_TRUE(panel.Writes().empty());
}

TEST_F(cvHSliderPanel, ReleaseOutsideAfterPollingTakesOneLastStep)
{
    LoggedPanel panel = Make(kArgs);
    panel->Open();
    panel->Press(kLeft + 40, kTop + 5);
    panel->MoveTo(kLeft + 40, kTop + 5);
    panel.Clear();
    // The button comes up while the pointer is off the slider: the event goes elsewhere, the poll ends it.
    panel->mWindow.SetMouse(kLeft + 200, kTop + 25);
    panel->mWindow.SetButton(false);
    // No button event is sent. The poll itself finds the button up, takes the pointer's last
    // position, which is past the right end and so gives 1, and then ends the tracking.
    panel->mGUI->TrackMouse();
    EXPECT_EQ(panel.Writes(), (Strings{"host:53", "obs:53"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kBalanceOutputs12), 1.0f);
    EXPECT_FALSE(Slider(panel)->IsTracking());
}

TEST_F(cvHSliderPanel, WithoutAHandleNothingIsWritten)
{
    // Travel falls back to 1 in this case, so a drag could only jump between the two ends; the
    // slider leaves the value alone instead.
    LoggedPanel panel = Make("Missing.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp");
    panel->Open();
    panel.Clear();
    panel->Press(kLeft + 40, kTop + 5);
    panel->MoveTo(kLeft + 70, kTop + 5);
    EXPECT_TRUE(panel.Writes().empty());
}

TEST_F(cvHSliderPanel, OptionClickResetsTheBalanceAndTheTipNamesIt)
{
    LoggedPanel panel = Make(kArgs);
    panel->Open();
    // Moves the value off its default of 0.5, so that the reset makes a visible change.
    panel->mPlugin.SetParameter(Param::kBalanceOutputs12, 0.9f);
    panel.Clear();
    panel->SetOption(true);
    // A drag from this offset would give 0, since 5 less half the handle is 0. The result of 0.5
    // shows that the click was taken as a reset.
    panel->mGUI->MouseButton(kLeft + 5, kTop + 5, 0, true);
    EXPECT_EQ(panel.Writes(), (Strings{"host:53", "obs:53"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kBalanceOutputs12), 0.5f);

    char tip[64] = "";
    Slider(panel)->GetMouseoverText(tip, sizeof tip);
    EXPECT_STREQ(tip, "Input/Playback Balance to Outputs 1+2");
}

TEST_F(cvHSliderPanel, StepSnapsBothTheDragAndTheHandle)
{
    LoggedPanel panel = Make("XFaderHandle.bmp\nXFaderHandleMask.bmp\n\nBackground.bmp\n4");
    panel->Open();
    panel->Press(kLeft + 62, kTop + 5);
    panel->MoveTo(kLeft + 62, kTop + 5);
    // The pointer puts the handle at 62 - 5 = 57, which snaps to 56, so the written value is
    // already a whole number of steps and not 57 / 99.
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kBalanceOutputs12), 56.0f / 99.0f);
    panel->Paint();
    // trunc((99 * 56/99 + 2) / 4) = 14 steps: left edge 57.
    EXPECT_EQ(panel->Pixel(kLeft + 56, kTop), cvtest::Place(kLeft + 56, kTop));
    EXPECT_EQ(panel->Pixel(kLeft + 57, kTop), kDrawnHandle);
}

} // namespace
