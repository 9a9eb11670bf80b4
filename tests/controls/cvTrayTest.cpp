/*
 * Checks how trays treat their child views as one parameter changes: which child is painted on
 * top, and when a cover image hides the children and takes their presses. Each test builds a panel
 * from layout records, sets the parameter, then reads pixels, press counts or the paint log. That
 * log lives outside the panels, so the test that compares paint orders over several panels clears
 * it just before each measured paint. The cover tests share one set of images and one layout, and
 * differ in tray class, arguments and parameter.
 */
#include "controls/cvADATTray.h"
#include "controls/cvTray5.h"
#include "controls/cvTray6.h"
#include "cvSkinTestFakes.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using cvtest::Panel;
using cvtest::Place;
using cvtest::Probe;
using cvtest::Record;

namespace {

constexpr uint32_t kBlue = 0x0000FF;
constexpr int kGroup = 179;
constexpr int kGroupSteps = 4;

using cvTrayTest = cvtest::ControlTest;

// A plain 0..8 parameter, so real values between the codes can be had.
const ParameterDef kCode[] = {{0, "Code", 0.0f, 8.0f, 0.0f, kUnitNone, kTaperLinear}};

// Five children, ids 2 to 6, as the sample-rate tray holds its LEDs; the third one is hidden.
std::vector<LayoutRecord> Tray6()
{
    // Code n names the nth child, which has id n + 1: code 3 is child index 2, id 4. That is the
    // hidden one, and it still appears in the expected paint orders.
    return {Record(1, {0, 100, 0, 20}, "cvTray6", 0, "", Links(0)),
            Record(2, {0, 20, 0, 20}, "Probe", 1, "1", Links()),
            Record(3, {20, 40, 0, 20}, "Probe", 1, "2", Links()),
            LayoutRecord{4, 40, 60, 0, 20, "Probe", 1, 1, "3", Links()},
            Record(5, {60, 80, 0, 20}, "Probe", 1, "4", Links()),
            Record(6, {80, 100, 0, 20}, "Probe", 1, "5", Links())};
}

TEST_F(cvTrayTest, Tray6PaintsTheChildThatLinkZeroNamesLast)
{
    // 3.9 is cut to 3, so id 4 moves to the end. 0.0 and 0.5 give code 0 and 6.0 lies past the
    // fifth child, so none of these changes the order. 5.0 names the child that is last already.
    const struct {
        float real;
        std::vector<int> order;
    } cases[] = {
        {3.9f, {2, 3, 5, 6, 4}},
        {1.0f, {3, 4, 5, 6, 2}},
        {5.0f, {2, 3, 4, 5, 6}},
        {0.0f, {2, 3, 4, 5, 6}},
        {6.0f, {2, 3, 4, 5, 6}},
        {0.5f, {2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        Panel panel(100, 20, Tray6(), kCode, 1);
        panel.mPlugin.SetParameter(0, c.real / 8.0f);
        // The tray reads the real value, so this makes sure that the linear 0..8 range gave back
        // exactly the value meant, such as 3.9 from 0.4875.
        ASSERT_FLOAT_EQ(panel.mPlugin.GetParameterReal(0), c.real);
        panel.Open();
        cvtest::PaintLog().clear();
        panel.Paint();
        EXPECT_EQ(cvtest::PaintLog(), c.order) << "real value " << c.real;
    }
}

TEST_F(cvTrayTest, Tray6SelectionComesFromTheTruncatedRealValue)
{
    Panel panel(100, 20, Tray6(), kCode, 1);
    panel.Open();
    auto* tray = panel.As<cvTray6>(1);
    panel.mPlugin.SetParameter(0, 3.9f / 8.0f);
    panel.mGUI->ParameterChanged(0);
    EXPECT_EQ(tray->GetSelectedChild(), 2);
    panel.mPlugin.SetParameter(0, std::nanf(""));
    panel.mGUI->ParameterChanged(0);
    // Valid child indexes are 0 to 4. Converting a NaN to an integer has no defined result in C++,
    // so the test sets an upper limit and accepts a negative index.
    EXPECT_LT(tray->GetSelectedChild(), 5) << "a NaN never names a child past the end";
    panel.Paint();
    EXPECT_EQ(cvtest::PaintLog().size(), 5u);
}

TEST_F(cvTrayTest, Tray6IsMarkedOnlyWhenAnotherChildComesOnTop)
{
    Panel panel(100, 20, Tray6(), kCode, 1);
    panel.mPlugin.SetParameter(0, 2.0f / 8.0f);
    panel.Open();
    panel.Paint();
    auto* tray = panel.As<cvTray6>(1);
    // The rows run in order on one panel, so each is compared with the child left on top by the
    // row before. The paint at the end of each pass clears the mark; without it a false after a
    // true could not be seen.
    const struct {
        float real;
        bool dirty;
    } reports[] = {
        {2.0f, false},   // the same code again, as the heartbeat's refresh reports it
        {2.7f, false},   // another value that names the same child
        {3.0f, true},
        {3.0f, false},
        {0.0f, true},    // no child on top
        {0.5f, false},   // still none
    };
    for (const auto& report : reports) {
        panel.mPlugin.SetParameter(0, report.real / 8.0f);
        panel.mGUI->ParameterChanged(0);
        EXPECT_EQ(tray->IsDirty(), report.dirty) << "real value " << report.real;
        panel.Paint();
    }
}

TEST_F(cvTrayTest, Tray6LeavesPressesToItsChildren)
{
    Panel panel(100, 20, Tray6(), kCode, 1);
    panel.Open();
    // x = 65 falls in the child at 60..80, id 5.
    panel.Click(65, 10);
    EXPECT_EQ(panel.As<Probe>(5)->mPresses, 1);
}

// A 40 x 20 tray over a place background, one child at {10, 30, 5, 15}; the cover is grey with a mask that
// lets it through on the left half only.
class CoverTrayTest : public cvTrayTest {
protected:
    void SetUp() override
    {
        cvTrayTest::SetUp();
        cvtest::AddPlaceBackground("Bg.bmp", 60, 40);
        cvtest::AddSolid("Cover.bmp", 40, 20, 0x808080);
        cvtest::AddMask("CoverMask.bmp", 40, 20, [](int x, int) { return x < 20 ? 255 : 0; });
    }
    // Rectangles are in panel coordinates. The tray starts at (10, 10), so the visible half of its
    // cover ends at x = 30, which cuts the child at 20..40 in the middle. Each test can therefore
    // look at the child both under the cover and beside it.
    static std::vector<LayoutRecord> Records(const char* className, const char* args, int parameter)
    {
        return {Record(1, {0, 60, 0, 40}, "cvCanvas", 0, "Bg.bmp", Links()),
                Record(2, {10, 50, 10, 30}, className, 1, args, cvtest::LinkList({parameter})),
                Record(3, {20, 40, 15, 25}, "Probe", 2, "255", Links())};
    }
};

TEST_F(CoverTrayTest, Tray5CoversAndStopsPressesUnlessExactlyZero)
{
    // Negative zero compares equal to zero and leaves the tray open. A NaN compares unequal to
    // everything, so it covers, as does a value as small as 0.001.
    const struct {
        float value;
        bool covered;
    } cases[] = {{0.0f, false}, {-0.0f, false}, {0.001f, true}, {1.0f, true}, {std::nanf(""), true}};
    for (const auto& c : cases) {
        Panel panel(60, 40, Records("cvTray5", "Cover.bmp\nCoverMask.bmp\nBg.bmp", Param::kLinkOutputLevels));
        panel.mPlugin.SetParameter(Param::kLinkOutputLevels, c.value);
        panel.Open();
        EXPECT_EQ(panel.As<cvTray5>(2)->IsCovered(), c.covered) << c.value;
        panel.Click(25, 20);
        EXPECT_EQ(panel.As<Probe>(3)->mPresses, c.covered ? 0 : 1) << c.value;
    }
}

TEST_F(CoverTrayTest, CoveredTrayShowsTheCoverOverItsChildrenInOneCopy)
{
    Panel panel(60, 40, Records("cvTray5", "Cover.bmp\nCoverMask.bmp\nBg.bmp", Param::kLinkOutputLevels));
    panel.mPlugin.SetParameter(Param::kLinkOutputLevels, 1.0f);
    cvtest::CountingPort port(panel.mWindow);
    // The counting port is handed over here instead of calling Open, so the copies of the first
    // paint are counted.
    panel.mGUI->SetPort(&port);
    panel.Paint();
    // Cover through a full mask: 0x80 * 255 / 256.
    EXPECT_EQ(panel.Pixel(25, 20), 0x7F7F7Fu) << "cover over the child";
    EXPECT_EQ(panel.Pixel(12, 12), 0x7F7F7Fu) << "cover over the tray's piece";
    // Where the mask is 0, the child (blue) and the piece show at 255/256 of their level.
    EXPECT_EQ(panel.Pixel(35, 20), 0x0000FEu);
    // The cover's mask is 0 here, but the blend still takes its share of each channel: 45 * 255 /
    // 256 is 44 (0x2C), 12 becomes 11 and 64 becomes 63.
    EXPECT_EQ(panel.Pixel(45, 12), 0x2C0B3Fu) << "place (45, 12) is 0x2D0C40";
    EXPECT_EQ(panel.Pixel(5, 5), Place(5, 5)) << "outside the tray the background is untouched";
    EXPECT_EQ(port.mWindowCopies, 2) << "background, then the covered tray; the child went offscreen";
    panel.mPlugin.SetParameter(Param::kLinkOutputLevels, 0.0f);
    panel.mGUI->ParameterChanged(Param::kLinkOutputLevels);
    panel.Paint();
    // Uncovered, the child shows its full 0xFF. The 0xFE seen before would mean that it still went
    // through the blend.
    EXPECT_EQ(panel.Pixel(25, 20), kBlue);
    EXPECT_EQ(panel.Pixel(12, 12), Place(12, 12));
    // The port was declared after the panel and is destroyed first, so it must be detached while
    // both still exist.
    panel.mGUI->SetPort(nullptr);
}

TEST_F(CoverTrayTest, ADATTrayIsCoveredForTheSpdifGroupOnly)
{
    // The comparison is exact: 1.5 does not cover, though cutting it to an integer would give 1.
    const struct {
        float real;
        bool covered;
    } cases[] = {{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.0f, false}, {1.5f, false}};
    for (const auto& c : cases) {
        // A plain parameter, so that a value between two groups can be had.
        Panel panel(60, 40, Records("cvADATTray", "Cover.bmp\nCoverMask.bmp\nBg.bmp", 0), kCode, 1);
        panel.mPlugin.SetParameter(0, c.real / 8.0f);
        ASSERT_FLOAT_EQ(panel.mPlugin.GetParameterReal(0), c.real);
        panel.Open();
        EXPECT_EQ(panel.As<cvADATTray>(2)->IsCovered(), c.covered) << c.real;
        panel.Click(25, 20);
        EXPECT_EQ(panel.As<Probe>(3)->mPresses, c.covered ? 0 : 1) << c.real;
        panel.Paint();
        EXPECT_EQ(panel.Pixel(25, 20), c.covered ? 0x7F7F7Fu : kBlue) << c.real;
    }
}

TEST_F(CoverTrayTest, ADATTrayHasNoMouseOverText)
{
    Panel panel(60, 40, Records("cvADATTray", "Cover.bmp\nCoverMask.bmp\nBg.bmp", kGroup));
    // The buffer starts with text in it, so an empty string afterwards proves that the call wrote
    // to it.
    char text[32] = "something";
    panel.mGUI->GetView(2)->GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(CoverTrayTest, TraysWithoutTheirImagesStillWorkAndNeverCrash)
{
    const struct {
        const char* className;
        const char* args;
    } cases[] = {
        {"cvADATTray", "Cover.bmp\nCoverMask.bmp"},
        {"cvADATTray", "Cover.bmp\nCoverMask.bmp\nBg.bmp\nextra"},
        {"cvTray5", "Cover.bmp"},
        {"cvTray5", ""},
        {"cvTray5", "NoCover.bmp\nNoMask.bmp\nNoBg.bmp"},
        {"cvADATTray", "NoCover.bmp\nNoMask.bmp\nNoBg.bmp"},
    };
    for (const auto& c : cases) {
        Panel panel(60, 40, Records(c.className, c.args, kGroup));
        // 1 / 4 selects group 1, which covers the ADAT tray, and being nonzero it covers cvTray5
        // as well. One value thus serves both classes, and the press must be stopped even when
        // there is no cover to draw.
        panel.mPlugin.SetParameter(kGroup, 1.0f / kGroupSteps);
        panel.Open();
        panel.Paint();
        panel.Click(25, 20);
        EXPECT_EQ(panel.As<Probe>(3)->mPresses, 0) << c.className << " " << c.args;
    }
}

} // namespace
