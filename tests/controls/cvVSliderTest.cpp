// The vertical faders: handle placement, the pointer-to-value mapping, the display-only base, and the
// input fader's group stride, stereo-link pull-down, linked drags and Option-click resets.
#include "controls/cvVSlider2.h"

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

// Each channel loses one in the blend: 0x30 is drawn as 0x2F, 0xC0 as 0xBF and 0x50 as 0x4F.
constexpr uint32_t kHandleColour = 0x30C050;
// Through a full mask the blend keeps 255/256 of the art: (c * 255) >> 8 per channel.
constexpr uint32_t kDrawnHandle = 0x2FBF4F;

TEST(cvVSliderArithmetic, HandleTopRunsFromTwoAtOneToTravelPlusTwoAtZero)
{
    // The top is travel + 2 less the value's share of the travel, cut to a whole row: 97 - 47.5
    // gives 49 and 97 - 23.75 gives 73. Values outside 0..1 are held to the nearer end, and a NaN
    // counts as 0.
    const struct {
        int32_t travel;
        float value;
        int32_t expected;
    } cases[] = {
        {95, 1.0f, 2},   {95, 0.0f, 97},  {95, 0.5f, 49},          {95, 0.25f, 73},
        {95, 1.5f, 2},   {95, -0.5f, 97}, {95, std::nanf(""), 97}, {1, 0.0f, 3},
        {1, 1.0f, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvVSlider::HandleTop(c.travel, c.value), c.expected) << c.travel << ", " << c.value;
}

TEST(cvVSliderArithmetic, PointerPutsTheHandleCentreUnderIt)
{
    // p is the offset less half the handle's height, held to 0..travel, and the value is 1 - p /
    // travel. For a handle of 21 the half is 10, so offset 58 gives p = 48. A travel of 0 yields 0
    // instead of a division by zero.
    const struct {
        int32_t offset, handle, travel;
        float expected;
    } cases[] = {
        {10, 20, 95, 1.0f},                 // p = 0
        {105, 20, 95, 0.0f},                // p = 95
        {57, 20, 95, 1.0f - 47.0f / 95.0f}, // p = 47
        {0, 20, 95, 1.0f},                  // above the top
        {200, 20, 95, 0.0f},
        {58, 21, 95, 1.0f - 48.0f / 95.0f}, // half of an odd height is truncated
        {10, 20, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(cvVSlider::ValueAt(c.offset, c.handle, c.travel), c.expected)
            << c.offset << ", " << c.handle << ", " << c.travel;
}

constexpr int32_t kTop = 10;
// These are the four arguments a fader needs, in this order. The fixture never adds
// FaderTrayMask.bmp to the archive, and the fader is expected to draw without it.
constexpr const char* kArgs = "FaderHandle.bmp\nFaderHandleMask.bmp\nFaderTrayMask.bmp\nBackground.bmp";

class cvVSliderPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archive is shared between tests, so it is emptied before the images are added and
        // again afterwards.
        cvtest::ResetArchive();
        cvtest::AddPlaceBackground("Background.bmp", 100, 150);
        cvtest::AddSolid("FaderHandle.bmp", 21, 20, kHandleColour);
        cvtest::AddFullMask("FaderHandleMask.bmp", 21, 20);
    }
    void TearDown() override { cvtest::ResetArchive(); }
};

TEST_F(cvVSliderPanel, DisplayFaderShowsLinkZeroAndNeverMoves)
{
    LoggedPanel panel(100, 150,
                      {Record(1, {10, 31, kTop, kTop + 128}, "cvVSlider", 0, kArgs, Links(Param::kInput1MixLevel))});
    auto* fader = panel->As<cvVSlider>(1);
    // A handle 20 rows high in a view of 128 rows has 95 steps of travel.
    EXPECT_EQ(fader->GetTravel(), 95);
    panel->Open();
    panel->Paint();
    // Default 0.5: top at row 49.
    EXPECT_EQ(panel->Pixel(10, kTop + 48), cvtest::Place(10, kTop + 48));
    EXPECT_EQ(panel->Pixel(10, kTop + 49), kDrawnHandle);
    // The handle is 21 by 20, so from (10, 49) it reaches column 30 and row 68. Row 69 must be
    // background again.
    EXPECT_EQ(panel->Pixel(30, kTop + 68), kDrawnHandle);
    EXPECT_EQ(panel->Pixel(30, kTop + 69), cvtest::Place(30, kTop + 69));

    panel.Clear();
    // The base class tracks the press until the release, yet a drag over 70 rows must leave the
    // log empty.
    panel->Press(20, kTop + 20);
    EXPECT_TRUE(fader->IsTracking());
    panel->MoveTo(20, kTop + 90);
    panel->Release(20, kTop + 90);
    EXPECT_FALSE(fader->IsTracking());
    EXPECT_TRUE(panel.Writes().empty());

    panel->mPlugin.SetParameter(Param::kInput1MixLevel, 1.0f);
    panel->Paint();
    EXPECT_EQ(panel->Pixel(10, kTop + 1), cvtest::Place(10, kTop + 1));
    EXPECT_EQ(panel->Pixel(10, kTop + 2), kDrawnHandle);
}

TEST_F(cvVSliderPanel, ArgumentCountOtherThanFourMakesNothing)
{
    // The trailing newline in the third row adds an empty fifth argument, which is refused just as
    // three are. A missing handle image leaves a travel of 1. A missing background keeps the full
    // travel, but nothing is drawn. Row 55 is tested because the handle covers rows 49 to 68 at
    // the default value.
    const struct {
        const char* args;
        int32_t travel;
        uint32_t atHandle;
    } cases[] = {
        {kArgs, 95, kDrawnHandle},
        {"FaderHandle.bmp\nFaderHandleMask.bmp\nFaderTrayMask.bmp", 0, 0x000000},
        {"FaderHandle.bmp\nFaderHandleMask.bmp\nFaderTrayMask.bmp\nBackground.bmp\n", 0, 0x000000},
        {"Missing.bmp\nFaderHandleMask.bmp\nFaderTrayMask.bmp\nBackground.bmp", 1, 0x000000},
        {"FaderHandle.bmp\nFaderHandleMask.bmp\nFaderTrayMask.bmp\nMissing.bmp", 95, 0x000000},
    };
    for (const auto& c : cases) {
        LoggedPanel panel(
            100, 150, {Record(1, {10, 31, kTop, kTop + 128}, "cvVSlider", 0, c.args, Links(Param::kInput1MixLevel))});
        EXPECT_EQ(panel->As<cvVSlider>(1)->GetTravel(), c.travel) << c.args;
        panel->Open();
        panel->Paint();
        EXPECT_EQ(panel->Pixel(15, kTop + 55), c.atHandle) << c.args;
        // A paint must clear the mark even when the fader has nothing to draw.
        EXPECT_FALSE(panel->mGUI->IsDirty()) << c.args;
    }
}

// The first two input faders of the main layout: channel 1 and channel 2 of each group, each other's
// stereo partner. Links: 179, then per group level, partner level, stereo link.
constexpr Rect kFirst{10, 31, kTop, kTop + 128};
// The two views do not overlap in x, so a press at x = 20 reaches the first fader and one at x =
// 60 the second.
constexpr Rect kSecond{50, 71, kTop, kTop + 128};

// The host and observer refer to the log inside the LoggedPanel, and the plugin keeps their
// addresses, so the object must not change place. Returning it unnamed builds it directly in the
// caller's variable; a named local could not be returned here.
LoggedPanel MakePair()
{
    // Link 0 is the group, and group g uses links 1 + 3g to 3 + 3g. Group 2 thus reads links 7, 8
    // and 9. The second fader swaps level and partner but shares the stereo links.
    return LoggedPanel(
        100, 150,
        {Record(1, kFirst, "cvVSlider2", 0, kArgs,
                Links(Param::kInputMixGroup, Param::kInput1MixLevel, Param::kInput2MixLevel, Param::kLinkInputs12,
                      Param::kSPDIFInput1MixLevel, Param::kSPDIFInput2MixLevel, Param::kLinkSPDIFInputs12,
                      Param::kADAT1Input1MixLevel, Param::kADAT1Input2MixLevel, Param::kLinkADAT1Inputs12,
                      Param::kADAT2Input1MixLevel, Param::kADAT2Input2MixLevel, Param::kLinkADAT2Inputs12)),
         Record(2, kSecond, "cvVSlider2", 0, kArgs,
                Links(Param::kInputMixGroup, Param::kInput2MixLevel, Param::kInput1MixLevel, Param::kLinkInputs12,
                      Param::kSPDIFInput2MixLevel, Param::kSPDIFInput1MixLevel, Param::kLinkSPDIFInputs12,
                      Param::kADAT1Input2MixLevel, Param::kADAT1Input1MixLevel, Param::kLinkADAT1Inputs12,
                      Param::kADAT2Input2MixLevel, Param::kADAT2Input1MixLevel, Param::kLinkADAT2Inputs12))});
}

// Indexes given as numbers match those in the write log: 62 and 63 are the levels of inputs 1 and
// 2, 130 is their stereo link and 179 the group.
float Level(LoggedPanel& panel, int index)
{
    return panel->mPlugin.GetParameter(index);
}

TEST_F(cvVSliderPanel, InputFaderFollowsTheSelectedGroupAtOnce)
{
    LoggedPanel panel = MakePair();
    auto* fader = panel->As<cvVSlider2>(1);
    panel->Open();
    // Group 0 is still selected, so this level is stored without moving the handle from its
    // default of 0.5.
    panel->mPlugin.SetParameter(Param::kADAT1Input1MixLevel, 0.25f);   // ADAT 1 input 1
    EXPECT_FLOAT_EQ(fader->GetShownValue(), 0.5f);

    panel->mPlugin.SetParameterReal(Param::kInputMixGroup, 2.0f);
    EXPECT_EQ(fader->GetGroup(), 2);
    EXPECT_FLOAT_EQ(fader->GetShownValue(), 0.25f);
    panel->Paint();
    EXPECT_EQ(panel->Pixel(15, kTop + 72), cvtest::Place(15, kTop + 72));
    // 0.25 puts the top at row 73, which shows that the change of group also moved the drawn
    // handle.
    EXPECT_EQ(panel->Pixel(15, kTop + 73), kDrawnHandle);

    // Another group's level no longer moves it; the selected one's does.
    panel->mPlugin.SetParameter(Param::kInput1MixLevel, 0.9f);
    EXPECT_FLOAT_EQ(fader->GetShownValue(), 0.25f);
    panel->mPlugin.SetParameter(Param::kADAT1Input1MixLevel, 0.75f);
    EXPECT_FLOAT_EQ(fader->GetShownValue(), 0.75f);

    char tip[64] = "";
    fader->GetMouseoverText(tip, sizeof tip);
    EXPECT_STREQ(tip, "ADAT 1 Input 1 Mix Level");
    // The text must follow the group as well, since the same fader now stands for another
    // parameter.
    panel->mPlugin.SetParameterReal(Param::kInputMixGroup, 1.0f);
    fader->GetMouseoverText(tip, sizeof tip);
    EXPECT_STREQ(tip, "S/PDIF Input 1 Mix Level");
}

TEST_F(cvVSliderPanel, OpeningShowsTheSelectedGroupThoughItsLinkIsAnnouncedLast)
{
    LoggedPanel panel = MakePair();
    // Stored without telling anyone: the faders learn them only when the port arrives.
    panel->mPlugin.GetParameterObject(Param::kInputMixGroup)->SetValue(2.0f);
    panel->mPlugin.GetParameterObject(Param::kADAT1Input1MixLevel)->SetNormalized(0.25f);
    panel->mPlugin.GetParameterObject(Param::kLinkADAT1Inputs12)->SetNormalized(1.0f);   // ADAT 1 inputs 1+2 linked
    // Everything logged comes from the opening, because the values above were stored without
    // notice. Both faders see the linked group, but one write is expected: once channel 2 has
    // dropped from 0.5 to 0.25 the levels are equal, and the other fader has nothing left to pull
    // down.
    panel->Open();
    auto* fader = panel->As<cvVSlider2>(1);
    EXPECT_EQ(fader->GetGroup(), 2);
    EXPECT_TRUE(fader->IsLinked());
    EXPECT_FLOAT_EQ(fader->GetShownValue(), 0.25f);
    // Channel 2 of ADAT 1 stood higher and was pulled down when the group was announced.
    EXPECT_EQ(panel.Writes(), (Strings{"host:140", "obs:140"}));
    EXPECT_FLOAT_EQ(Level(panel, 140), 0.25f);
}

TEST_F(cvVSliderPanel, GroupValuesOutsideTheFourGroupsAreHeldToTheNearest)
{
    LoggedPanel panel = MakePair();
    auto* fader = panel->As<cvVSlider2>(1);
    panel->Open();
    // The group is four times the normalised value, so 0.75 is group 3, while 2.0 would be 8 and
    // is held to 3. 1e30 is far beyond the range of an int, where an unchecked conversion would be
    // undefined. A NaN falls back to group 0.
    const struct {
        float normalised;
        int group;
    } cases[] = {{0.75f, 3}, {2.0f, 3}, {-1.0f, 0}, {std::nanf(""), 0}, {1e30f, 3}, {0.5f, 2}};
    for (const auto& c : cases) {
        panel->mPlugin.SetParameter(Param::kInputMixGroup, c.normalised);
        EXPECT_EQ(fader->GetGroup(), c.group) << c.normalised;
    }
}

TEST_F(cvVSliderPanel, DragWritesTheLevelAndWhileLinkedThePartnersToo)
{
    LoggedPanel panel = MakePair();
    panel->Open();
    panel.Clear();
    // Pointer at the handle's half height below the top: p = 0, value 1.
    panel->Press(20, kTop + 10);
    // The move goes to the point already pressed, so press and move together must give one write,
    // not two.
    panel->MoveTo(20, kTop + 10);
    EXPECT_EQ(panel.Writes(), (Strings{"host:62", "obs:62"}));
    EXPECT_FLOAT_EQ(Level(panel, 62), 1.0f);
    // The pair is not linked yet, so the partner keeps its default.
    EXPECT_FLOAT_EQ(Level(panel, 63), 0.5f);
    // 105 less half the handle is 95, the full travel, so the value is 0.
    panel->MoveTo(20, kTop + 105);
    EXPECT_FLOAT_EQ(Level(panel, 62), 0.0f);
    panel->Release(20, kTop + 105);

    panel->mPlugin.SetParameter(Param::kLinkInputs12, 1.0f);   // link inputs 1+2: 63 is pulled down to 0
    EXPECT_FLOAT_EQ(Level(panel, 63), 0.0f);
    panel.Clear();
    panel->Press(20, kTop + 57);
    panel->MoveTo(20, kTop + 57);
    // The dragged level is told to host and observer first, then the partner's. At row 57 p is 47,
    // and both get the same value.
    EXPECT_EQ(panel.Writes(), (Strings{"host:62", "obs:62", "host:63", "obs:63"}));
    EXPECT_FLOAT_EQ(Level(panel, 62), 1.0f - 47.0f / 95.0f);
    EXPECT_FLOAT_EQ(Level(panel, 63), 1.0f - 47.0f / 95.0f);
    // The second fader was never touched, but it follows because its own level was written.
    EXPECT_FLOAT_EQ(panel->As<cvVSlider2>(2)->GetShownValue(), 1.0f - 47.0f / 95.0f);
}

TEST_F(cvVSliderPanel, DraggingWritesTheSelectedGroupsLevel)
{
    LoggedPanel panel = MakePair();
    panel->Open();
    panel->mPlugin.SetParameterReal(Param::kInputMixGroup, 3.0f);
    panel.Clear();
    panel->Press(60, kTop + 105);
    panel->MoveTo(60, kTop + 105);
    // In group 3 the second fader's own level is link 10, parameter 160. The missing partner write
    // shows that this pair is not linked.
    EXPECT_EQ(panel.Writes(), (Strings{"host:160", "obs:160"})); // ADAT 2 input 2
    EXPECT_FLOAT_EQ(Level(panel, 160), 0.0f);
    EXPECT_FLOAT_EQ(Level(panel, 63), 0.5f);
}

TEST_F(cvVSliderPanel, LinkingPullsTheHigherLevelDownToTheLower)
{
    // Both orders are tried because either fader's level may be the higher one: 0.8 and 0.6 must
    // pull 62 down, 0.6 and 0.8 must pull 63.
    const float orders[][2] = {{0.8f, 0.6f}, {0.6f, 0.8f}};
    for (const auto& levels : orders) {
        LoggedPanel panel = MakePair();
        panel->Open();
        panel->mPlugin.SetParameter(Param::kInput1MixLevel, levels[0]);
        panel->mPlugin.SetParameter(Param::kInput2MixLevel, levels[1]);
        panel.Clear();
        panel->mPlugin.SetParameter(Param::kLinkInputs12, 1.0f);
        EXPECT_FLOAT_EQ(Level(panel, 62), 0.6f);
        EXPECT_FLOAT_EQ(Level(panel, 63), 0.6f);
        const int pulled = levels[0] > levels[1] ? 62 : 63;
        // The reactive write happens while the link change is told, before the observers hear the link.
        const std::string host = "host:" + std::to_string(pulled);
        const std::string obs = "obs:" + std::to_string(pulled);
        // The test's own SetParameter reaches the observer but not the host, so there is no
        // host:130. The fader's write reaches both. It appears once, though both faders hear of
        // the link.
        EXPECT_EQ(panel.Writes(), (Strings{host, obs, "obs:130"}));
        EXPECT_TRUE(panel->As<cvVSlider2>(1)->IsLinked());
        EXPECT_TRUE(panel->As<cvVSlider2>(2)->IsLinked());
    }
}

TEST_F(cvVSliderPanel, SelectingALinkedGroupPullsItsHigherLevelDown)
{
    LoggedPanel panel = MakePair();
    panel->Open();
    // The S/PDIF pair is linked by default; its levels start equal.
    panel->mPlugin.SetParameter(Param::kSPDIFInput2MixLevel, 0.3f);
    panel->mPlugin.SetParameter(Param::kSPDIFInput1MixLevel, 0.7f);
    // Selecting the group has the same effect as switching its link on: 134 drops from 0.7 to the
    // 0.3 of its partner, and the shown value goes with it.
    panel->mPlugin.SetParameterReal(Param::kInputMixGroup, 1.0f);
    EXPECT_FLOAT_EQ(Level(panel, 134), 0.3f);
    EXPECT_FLOAT_EQ(Level(panel, 135), 0.3f);
    EXPECT_FLOAT_EQ(panel->As<cvVSlider2>(1)->GetShownValue(), 0.3f);
}

TEST_F(cvVSliderPanel, ANaNStereoLinkCountsAsOn)
{
    LoggedPanel panel = MakePair();
    panel->Open();
    panel->mPlugin.SetParameter(Param::kInput1MixLevel, 0.9f);
    panel->mPlugin.SetParameter(Param::kLinkInputs12, std::nanf(""));
    EXPECT_TRUE(panel->As<cvVSlider2>(1)->IsLinked());
    // Level 62 came down from 0.9 to the partner's default of 0.5, so the NaN link had its full
    // effect and was not merely reported as on.
    EXPECT_FLOAT_EQ(Level(panel, 62), 0.5f);
}

TEST_F(cvVSliderPanel, OptionClickResetsOnlyTheSelectedLevelAndItsLinkedPartner)
{
    const struct {
        float link;
        Strings writes;
        float partner;
    } cases[] = {
        {0.0f, {"host:62", "obs:62"}, 0.2f},
        {1.0f, {"host:62", "obs:62", "host:63", "obs:63"}, 0.5f},
    };
    for (const auto& c : cases) {
        LoggedPanel panel = MakePair();
        panel->Open();
        // Both levels start equal, so switching the link on pulls neither down and 0.2 is the
        // starting point in both cases.
        panel->mPlugin.SetParameter(Param::kInput1MixLevel, 0.2f);
        panel->mPlugin.SetParameter(Param::kInput2MixLevel, 0.2f);
        panel->mPlugin.SetParameter(Param::kLinkInputs12, c.link);
        panel->mPlugin.SetParameter(Param::kSPDIFInput1MixLevel, 0.1f);
        panel.Clear();
        panel->SetOption(true);
        // Row 50 would stand for 1 - 40 / 95, about 0.58, if the press were taken as a drag. The
        // exact 0.5 below shows that the level went to its default instead.
        panel->mGUI->MouseButton(20, kTop + 50, 0, true);
        EXPECT_EQ(panel.Writes(), c.writes) << c.link;
        EXPECT_FLOAT_EQ(Level(panel, 62), 0.5f);
        EXPECT_FLOAT_EQ(Level(panel, 63), c.partner);
        // The other group's level, the stereo link and the group are links of this fader too, and
        // a reset must not touch them.
        EXPECT_FLOAT_EQ(Level(panel, 134), 0.1f);
        EXPECT_FLOAT_EQ(Level(panel, 130), c.link);
        EXPECT_FLOAT_EQ(Level(panel, 179), 0.0f);
    }
}

} // namespace
