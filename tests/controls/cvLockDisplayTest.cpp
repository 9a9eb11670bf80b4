// The two-state indicator: its picture for each value, that it takes no press or reset, and missing images.
#include "controls/cvLockDisplay.h"

#include "cvSlidersTestSupport.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

using cvsliders::LoggedPanel;
using cvtest::Record;

namespace {

// Copied, not blended: the picture's own colour reaches the window.
constexpr uint32_t kOn = 0x40E080;
// Rect fields run left, right, top, bottom, so this is 27 wide (344 - 317) and 22 high (354 -
// 332), the exact size of InUse.bmp.
constexpr Rect kRect{317, 344, 332, 354};

// Builds a one-control panel over a background whose pixels tell their own place, so a test can
// see both that a piece of it was drawn and that it came from under the control.
class cvLockDisplayPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archive is one global shared by the tests, so images left by another test could be
        // found by name here. "Missing.bmp" is only missing because of this reset.
        cvtest::ResetArchive();
        cvtest::AddPlaceBackground("Background.bmp", 360, 360);
        cvtest::AddSolid("InUse.bmp", 27, 22, kOn);
    }
    void TearDown() override { cvtest::ResetArchive(); }

    static LoggedPanel Make(const char* args)
    {
        // The arguments are one string split at newlines: the picture for on, then the background
        // that the picture for off is cut from.
        return LoggedPanel(360, 360, {Record(1, kRect, "cvLockDisplay", 0, args, Links(Param::kInUse))});
    }
};

TEST_F(cvLockDisplayPanel, OnPictureForEveryValueButExactlyZero)
{
    // Negative zero compares equal to zero and so is off, while NaN compares unequal to everything
    // and so is on. There is no threshold: 0.001 lights the picture just as 1 does.
    const struct {
        float value;
        bool on;
    } cases[] = {
        {0.0f, false}, {-0.0f, false}, {1.0f, true}, {0.001f, true}, {-1.0f, true}, {std::nanf(""), true},
    };
    for (const auto& c : cases) {
        LoggedPanel panel = Make("InUse.bmp\nBackground.bmp");
        panel->Open();
        panel->mPlugin.SetParameter(Param::kInUse, c.value);
        EXPECT_TRUE(panel->mGUI->IsDirty()) << c.value;
        panel->Paint();
        EXPECT_EQ(panel->Pixel(kRect.left, kRect.top), c.on ? kOn : cvtest::Place(kRect.left, kRect.top)) << c.value;
        // The right and bottom edges lie outside the drawn area, so the last pixel is at right - 1
        // and bottom - 1. Checking both corners shows that the picture fills the rectangle.
        EXPECT_EQ(panel->Pixel(kRect.right - 1, kRect.bottom - 1),
                  c.on ? kOn : cvtest::Place(kRect.right - 1, kRect.bottom - 1))
            << c.value;
        EXPECT_FALSE(panel->mGUI->IsDirty()) << c.value;
    }
}

TEST_F(cvLockDisplayPanel, PressesAndOptionClicksWriteNothing)
{
    LoggedPanel panel = Make("InUse.bmp\nBackground.bmp");
    panel->Open();
    panel->mPlugin.SetParameter(Param::kInUse, 1.0f);
    // Drops what the set-up change logged, so that the empty list expected below speaks for the
    // two clicks alone.
    panel.Clear();
    panel->Click(kRect.left + 5, kRect.top + 5);
    EXPECT_FALSE(panel->As<cvLockDisplay>(1)->IsTracking());
    panel->SetOption(true);
    // Option is held for this click, so it would show a reset to the default as well as an
    // ordinary press.
    panel->Click(kRect.left + 5, kRect.top + 5);
    EXPECT_TRUE(panel.Writes().empty());
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kInUse), 1.0f);

    char tip[64] = "";
    panel->As<cvLockDisplay>(1)->GetMouseoverText(tip, sizeof tip);
    EXPECT_STREQ(tip, "Corvane Deck In Use");
}

TEST_F(cvLockDisplayPanel, MissingImagesLeaveBlankPictures)
{
    // Place puts 0x40 in the blue channel of each pixel, so a piece of background cannot be
    // mistaken for the black of a blank picture. Each image fails on its own: with only the first
    // argument given, the picture for on still shows.
    const struct {
        const char* args;
        float value;
        uint32_t shown;
    } cases[] = {
        {"Missing.bmp\nBackground.bmp", 1.0f, 0x000000},
        {"Missing.bmp\nBackground.bmp", 0.0f, cvtest::Place(kRect.left, kRect.top)},
        {"InUse.bmp\nMissing.bmp", 0.0f, 0x000000},
        {"InUse.bmp", 1.0f, kOn},
        {"", 0.0f, 0x000000},
    };
    for (const auto& c : cases) {
        LoggedPanel panel = Make(c.args);
        panel->Open();
        panel->mPlugin.SetParameter(Param::kInUse, c.value);
        panel->Paint();
        EXPECT_EQ(panel->Pixel(kRect.left, kRect.top), c.shown) << c.args << ", " << c.value;
    }
}

} // namespace
