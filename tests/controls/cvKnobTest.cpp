/*
 * Checks the rotary knobs from their arithmetic up to whole panels. The first tests call the
 * static functions that turn an angle or value into a picture frame and a pointer movement into a
 * new value. The others build a Panel from layout records, open it so that the knobs learn the
 * plugin's values, then change links or move the mouse and read back the plugin's parameters, the
 * host's list of changes and single pixels. Parameters set before Open are the state a knob starts
 * from, and the change list is cleared after the setup so that it holds only what the tested step
 * wrote.
 */
#include "controls/cvKnob.h"
#include "controls/cvKnob4.h"
#include "controls/cvKnob5.h"
#include "cvSkinTestFakes.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using cvtest::Panel;
using cvtest::Record;

namespace {

// Frame 14 covers the angles within 2.5 degrees of the centre, frame 15 runs from 2.5 up to 10,
// and after that each frame spans ten degrees: 129.9 gives 15 + 12 = 27 and 130 gives 28. Negative
// angles mirror this, and angles past either end stay on the end frame. NaN gives frame 0.
TEST(cvKnobFrames, AnglesFallIntoTheirFrames)
{
    const struct {
        float angle;
        int frame;
    } cases[] = {
        {0.0f, 14},   {2.4f, 14},    {-2.4f, 14},  {2.5f, 15},   {-2.5f, 13},  {9.99f, 15},  {-9.99f, 13},
        {10.0f, 16},  {-10.0f, 12},  {19.99f, 16}, {20.0f, 17},  {-20.0f, 11}, {130.0f, 28}, {129.9f, 27},
        {-130.0f, 0}, {-129.9f, 1},  {135.0f, 28}, {-135.0f, 0}, {1e9f, 28},   {-1e9f, 0},   {std::nanf(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvKnob::FrameForAngle(c.angle), c.frame) << "angle " << c.angle;
}

// The rows fit a sweep from -135 to 135 degrees: 0.1 is -135 + 27 = -108, ten whole steps below
// frame 13, so frame 3.
TEST(cvKnobFrames, ValuesSweepTheStripFromLeftToRight)
{
    const struct {
        float value;
        int frame;
    } cases[] = {
        {0.0f, 0}, {0.1f, 3}, {0.25f, 7}, {0.5f, 14}, {0.75f, 21}, {0.9f, 25}, {1.0f, 28},
        {2.0f, 28}, {-1.0f, 0}, {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 28},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvKnob::FrameForValue(c.value), c.frame) << "value " << c.value;
}

// Right and up raise the value, left and down lower it, by pixels / 200, or pixels / 1000 when
// fine: 10 right is 0.05 or 0.01. The smaller movement is ignored, not added. The result is
// clamped at every step and no overshoot is kept, so 20 down from 1.0 gives 0.9. A NaN start
// counts as 0.
TEST(cvKnobDrag, OneStepMovesByTheLargerMovementOverTheScale)
{
    const struct {
        float from;
        int32_t dx, dy; // pointer movement, down positive
        bool fine;
        float to;
    } cases[] = {
        {0.5f, 10, 3, false, 0.55f},   // rightward wins
        {0.5f, 10, 3, true, 0.51f},    // Shift: a thousand pixels for the range
        {0.5f, 5, 5, false, 0.475f},   // a tie goes to the vertical movement
        {0.5f, 0, -300, false, 1.0f},  // kept to the top
        {1.0f, 0, 20, false, 0.9f},    // and back at once
        {0.0f, 0, 50, false, 0.0f},    // kept to the bottom
        {0.5f, -10, -5, false, 0.45f}, // leftward wins
        {0.5f, 2, -9, false, 0.545f},  // upward wins
        {std::nanf(""), 0, -10, false, 0.05f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(cvKnob::DragValue(c.from, 100, 100, 100 + c.dx, 100 + c.dy, c.fine), c.to)
            << c.from << " by " << c.dx << "," << c.dy << (c.fine ? " fine" : "");
}

// Knob frame f is red with blue f, its 20th column a marker colour that must never show; track frame f is
// green with blue f, lit through its mask on its two top rows only. The background is mid grey.
constexpr uint32_t kMarker = 0x00FFFF;
// 0x80 is 128, and 128 * 255 / 256 = 127.5 is cut to 127, the 0x7F of kPiece. The two values tell
// a pixel blended through a zero mask from one never blended.
constexpr uint32_t kGrey = 0x808080;
// Grey through a zero mask keeps 255/256 of its level.
constexpr uint32_t kPiece = 0x7F7F7F;

// The frame number sits in the blue byte, so one pixel shows both which layer was drawn and which
// frame was picked.
uint32_t KnobFrame(int frame)
{
    return 0xFF0000u | static_cast<uint32_t>(frame);
}

uint32_t TrackFrame(int frame)
{
    return 0x00FF00u | static_cast<uint32_t>(frame);
}

// A track frame is 27 by 25, the whole control; the drawn part of a knob frame is 19 by 17, which
// an inset of four on each side fits exactly. The knob mask covers one frame and serves all of
// them, while the track mask is as wide as its 29-frame strip.
void AddKnobArt()
{
    cvtest::AddSolid("Bg.bmp", 200, 100, kGrey);
    cvtest::AddImage("KnobRotation.bmp", 29 * 20, 17,
                     [](int x, int) { return x % 20 == 19 ? kMarker : KnobFrame(x / 20); });
    cvtest::AddFullMask("KnobMask.bmp", 19, 17);
    cvtest::AddImage("KnobTrackRotation.bmp", 29 * 27, 25, [](int x, int) { return TrackFrame(x / 27); });
    cvtest::AddMask("KnobTrackMask.bmp", 29 * 27, 25, [](int, int y) { return y < 2 ? 255 : 0; });
}

// The order is fixed: knob strip, its mask, track strip, its mask, background. cvKnob4 needs a
// sixth argument after these.
constexpr const char* kKnobArgs = "KnobRotation.bmp\nKnobMask.bmp\nKnobTrackRotation.bmp\nKnobTrackMask.bmp\nBg.bmp";

class cvKnobTest : public cvtest::ControlTest {
protected:
    void SetUp() override
    {
        cvtest::ControlTest::SetUp();
        AddKnobArt();
    }
};

// A plain knob on output level 1+2 (default 1.0) at {10, 37, 5, 30}.
Panel PlainKnob(const char* args = kKnobArgs)
{
    return Panel(200, 100, {Record(1, {10, 37, 5, 30}, "cvKnob", 0, args, Links(Param::kOutputLevel12))});
}

TEST_F(cvKnobTest, PictureIsTheValuesTrackFrameUnderItsKnobFrame)
{
    Panel panel = PlainKnob();
    panel.Open();
    panel.Paint();
    // 255/256 of each lit level: frame 28 for the default 1.0.
    EXPECT_EQ(panel.Pixel(10, 5), 0x00FE1Bu) << "track, top row";
    EXPECT_EQ(panel.Pixel(36, 6), 0x00FE1Bu) << "track, last column";
    EXPECT_EQ(panel.Pixel(14, 9), 0xFE001Bu) << "knob, inset by four";
    EXPECT_EQ(panel.Pixel(32, 25), 0xFE001Bu) << "knob, last of its 19 columns";
    EXPECT_EQ(panel.Pixel(33, 15), kPiece) << "the strip's 20th column is never drawn";
    EXPECT_EQ(panel.Pixel(36, 29), kPiece);
    EXPECT_EQ(panel.Pixel(37, 15), 0u) << "nothing outside the knob";
    panel.mGUI->SetValue(1, 0, 0.5f);
    panel.Paint();
    // 0.5 picks frame 14, and 14 * 255 / 256 is cut to 13, the 0x0D in the blue byte.
    EXPECT_EQ(panel.Pixel(10, 5), 0x00FE0Du);
    EXPECT_EQ(panel.Pixel(14, 9), 0xFE000Du);
}

TEST_F(cvKnobTest, DraggingWritesEveryStepThatMovedAndNothingElse)
{
    Panel panel = PlainKnob();
    panel.mPlugin.SetParameter(Param::kOutputLevel12, 0.5f);
    panel.Open();
    panel.mHost.mChanges.clear();
    panel.Press(20, 20);
    EXPECT_TRUE(panel.mHost.mChanges.empty()) << "a press alone changes nothing";
    // Each step is measured from the previous pointer position, not from the press: 10 right adds
    // 0.05, the jump 300 up is cut at 1.0, and the release 20 below that point takes off 0.1.
    panel.MoveTo(30, 23);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 0.55f);
    panel.MoveTo(30, 23);
    EXPECT_EQ(panel.mHost.mChanges, (std::vector<int>{20})) << "an unmoved step writes nothing";
    panel.MoveTo(30, -277);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 1.0f);
    panel.Release(30, -257);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 0.9f) << "the release runs one last step";
    EXPECT_FALSE(panel.mGUI->GetView(1)->IsTracking());
    panel.MoveTo(30, 0);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 0.9f) << "no step after the drag ended";
}

TEST_F(cvKnobTest, ShiftMakesTheDragFine)
{
    Panel panel = PlainKnob();
    panel.mPlugin.SetParameter(Param::kOutputLevel12, 0.5f);
    panel.Open();
    panel.SetShift(true);
    panel.Press(20, 20);
    panel.MoveTo(30, 23);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 0.51f);
}

TEST_F(cvKnobTest, KnobWithoutItsImagesPaintsNothingButStillDrags)
{
    // The first list has two names instead of five, the second names a picture that does not
    // exist. The window is filled with 0x11 first, so an untouched pixel can be recognised. The
    // drag of 10 up still adds 0.05.
    for (const char* args : {"KnobRotation.bmp\nKnobMask.bmp", "NoSuch.bmp\nKnobMask.bmp\nKnobTrackRotation.bmp\n"
                                                              "KnobTrackMask.bmp\nBg.bmp"}) {
        Panel panel = PlainKnob(args);
        panel.mPlugin.SetParameter(Param::kOutputLevel12, 0.5f);
        panel.mWindow.Surface().Fill(0x11);
        panel.Open();
        panel.Paint();
        EXPECT_EQ(panel.Pixel(14, 9), 0x111111u) << args;
        panel.Press(20, 20);
        panel.Release(20, 10);
        EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 0.55f) << args;
    }
}

// The pan knob of channel 1: group 179, then per group its pan and stereo link, held hard left when linked.
constexpr int kGroupParameter = Param::kInputMixGroup;
constexpr int kAnaloguePan = Param::kInput1MixPan;
constexpr int kAnalogueLink = Param::kLinkInputs12;
constexpr int kAdat1Pan = Param::kADAT1Input1MixPan;
constexpr int kAdat1Link = Param::kLinkADAT1Inputs12;

// Link 0 is the group; group g has its pan at link 1 + 2g and its stereo link at 2 + 2g. ADAT 1 is
// group 2, so its pair is links 5 and 6.
Panel PanKnob(const char* args)
{
    return Panel(200, 100,
                 {Record(1, {10, 37, 5, 30}, "cvKnob4", 0, args,
                         Links(kGroupParameter, kAnaloguePan, kAnalogueLink, Param::kSPDIFInput1MixPan,
                               Param::kLinkSPDIFInputs12, kAdat1Pan, kAdat1Link, Param::kADAT2Input1MixPan,
                               Param::kLinkADAT2Inputs12))});
}

// The sixth argument chooses the side a linked pan is held at: 0 for hard left, 1 for hard right.
const std::string kPanArgs = std::string(kKnobArgs) + "\n0";

TEST_F(cvKnobTest, PanIsHeldWhileLinkedAndComesBackAfter)
{
    Panel panel = PanKnob(kPanArgs.c_str());
    panel.Open();
    auto* knob = panel.As<cvKnob4>(1);
    // This 0.7 is what the knob must remember. Linking overwrites the parameter with 0.0, and only
    // the remembered value can bring the pan back when the link goes off.
    panel.mGUI->SetValue(1, 1, 0.7f);
    panel.mGUI->SetValue(1, 2, 1.0f);
    EXPECT_TRUE(knob->IsLinked());
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnaloguePan), 0.0f) << "hard left";
    panel.Press(20, 20);
    panel.Release(20, 0);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnaloguePan), 0.0f) << "presses do nothing while linked";
    panel.mGUI->SetValue(1, 2, 0.0f);
    EXPECT_FALSE(knob->IsLinked());
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnaloguePan), 0.7f);
    EXPECT_FLOAT_EQ(knob->GetValue(), 0.7f);
}

TEST_F(cvKnobTest, LinkedPanFollowsTheArgument)
{
    const std::string right = std::string(kKnobArgs) + "\n1";
    Panel panel = PanKnob(right.c_str());
    panel.Open();
    EXPECT_FLOAT_EQ(panel.As<cvKnob4>(1)->GetLinkedPan(), 1.0f);
    panel.mGUI->SetValue(1, 2, 1.0f);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnaloguePan), 1.0f);
}

TEST_F(cvKnobTest, SwitchingFromALinkedGroupLeavesTheNewGroupsPan)
{
    Panel panel = PanKnob(kPanArgs.c_str());
    panel.mPlugin.SetParameter(kAdat1Pan, 0.3f);
    panel.Open();
    auto* knob = panel.As<cvKnob4>(1);
    panel.mGUI->SetValue(1, 2, 1.0f);
    panel.mHost.mChanges.clear();
    // The knob is holding group 0 at 0.0 when the group changes. Neither that held value nor group
    // 0's remembered pan may be carried over: ADAT 1 has to keep its own 0.3, which is written
    // back unchanged.
    panel.mGUI->SetValueReal(1, 0, 2.0f);
    EXPECT_EQ(knob->GetGroup(), 2);
    EXPECT_FALSE(knob->IsLinked());
    EXPECT_FLOAT_EQ(knob->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAdat1Pan), 0.3f);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnaloguePan), 0.0f) << "the linked group stays held";
    EXPECT_EQ(panel.mHost.mChanges, (std::vector<int>{kGroupParameter, kAdat1Pan}))
        << "the new group's link is announced by writing its pan";
    char name[64] = "";
    knob->GetMouseoverText(name, sizeof name);
    EXPECT_STREQ(name, "ADAT 1 Input 1 Mix Pan");
    panel.Press(20, 20);
    panel.Release(20, 0);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAdat1Pan), 0.4f) << "the drag writes the selected group's pan";
}

// Until the group itself is announced the knob works as if group 0 were selected. Pans of 0.2 and
// 0.3 differ so that a value written to the wrong group during that time would show.
TEST_F(cvKnobTest, GroupLinksAnnouncedBeforeTheGroupAreTakenAsGroupZero)
{
    Panel panel = PanKnob(kPanArgs.c_str());
    panel.mPlugin.SetParameter(kAnaloguePan, 0.2f);
    panel.mPlugin.SetParameter(kAdat1Pan, 0.3f);
    panel.mPlugin.SetParameterReal(kGroupParameter, 2.0f);
    panel.Open();
    auto* knob = panel.As<cvKnob4>(1);
    EXPECT_EQ(knob->GetGroup(), 2);
    EXPECT_FLOAT_EQ(knob->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnaloguePan), 0.2f);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAdat1Pan), 0.3f);
}

TEST_F(cvKnobTest, OptionClickResetsAnUnlinkedPanOnly)
{
    Panel panel = PanKnob(kPanArgs.c_str());
    panel.Open();
    auto* knob = panel.As<cvKnob4>(1);
    panel.mGUI->SetValue(1, 1, 0.8f);
    panel.SetOption(true);
    panel.Click(20, 20);
    // Read as the real value, where 0 is the centre; a normalised 0 is hard left.
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameterReal(kAnaloguePan), 0.0f) << "back to the centre";
    panel.mGUI->SetValue(1, 2, 1.0f);
    panel.mHost.mChanges.clear();
    panel.Click(20, 20);
    EXPECT_TRUE(panel.mHost.mChanges.empty());
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(kAnalogueLink), 1.0f);
    // The pan is still linked here, so even its own link 1 is refused. The links run from 0 to 8;
    // -1, 9 and 200 check that numbers outside them are refused too.
    for (int link : {-1, 0, 1, 2, 3, 9, 200})
        EXPECT_FALSE(knob->CanReset(link)) << link;
}

TEST_F(cvKnobTest, PanKnobWithFiveArgumentsPaintsNothing)
{
    // The same five arguments are enough for the plain knob; without the sixth, neither the track
    // nor the knob is drawn.
    Panel panel = PanKnob(kKnobArgs);
    panel.mWindow.Surface().Fill(0x11);
    panel.Open();
    panel.Paint();
    EXPECT_EQ(panel.Pixel(14, 9), 0x111111u);
    EXPECT_EQ(panel.Pixel(10, 5), 0x111111u);
}

// Four output level knobs in one strip canvas at {0, 120, 0, 40}, each bound to its own level, the other
// three, the gang 24 and its hardware-control flag.
constexpr int kGang = Param::kLinkOutputLevels;

// In each knob, link 0 is its own level, links 1 to 3 the other levels, link 4 the gang and link 5
// its hardware flag. Views 2 to 5 stand for parameters 20 to 23 in that order, which the loops
// below rely on. The number after the class name puts the knobs inside view 1, the strip.
Panel OutputStrip()
{
    return Panel(200, 100,
                 {Record(1, {0, 120, 0, 40}, "cvAlphaCanvas", 0, "Bg.bmp\n", Links()),
                  Record(2, {3, 30, 5, 30}, "cvKnob5", 1, kKnobArgs,
                         Links(Param::kOutputLevel12, Param::kOutputLevel34, Param::kOutputLevel56,
                               Param::kOutputLevel78, kGang, Param::kHardwareControl12)),
                  Record(3, {33, 60, 5, 30}, "cvKnob5", 1, kKnobArgs,
                         Links(Param::kOutputLevel34, Param::kOutputLevel12, Param::kOutputLevel56,
                               Param::kOutputLevel78, kGang, Param::kHardwareControl34)),
                  Record(4, {63, 90, 5, 30}, "cvKnob5", 1, kKnobArgs,
                         Links(Param::kOutputLevel56, Param::kOutputLevel34, Param::kOutputLevel12,
                               Param::kOutputLevel78, kGang, Param::kHardwareControl56)),
                  Record(5, {93, 120, 5, 30}, "cvKnob5", 1, kKnobArgs,
                         Links(Param::kOutputLevel78, Param::kOutputLevel56, Param::kOutputLevel34,
                               Param::kOutputLevel12, kGang, Param::kHardwareControl78))});
}

TEST_F(cvKnobTest, GangPullsAllFourLevelsToTheLowest)
{
    Panel panel = OutputStrip();
    panel.Open();
    const float levels[] = {0.8f, 0.6f, 0.9f, 0.7f};
    for (int i = 0; i < 4; ++i)
        panel.mGUI->SetValue(2 + i, 0, levels[i]);
    // Switched on through one knob, the gang must reach all four: the lowest of 0.8, 0.6, 0.9 and
    // 0.7 is 0.6.
    panel.mGUI->SetValue(2, 4, 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12 + i), 0.6f) << 20 + i;
        EXPECT_FLOAT_EQ(panel.As<cvKnob5>(2 + i)->GetValue(), 0.6f) << 20 + i;
        EXPECT_TRUE(panel.As<cvKnob5>(2 + i)->IsGanged());
    }
}

TEST_F(cvKnobTest, GangedKnobWritesTheOtherLevelsOnEveryStep)
{
    Panel panel = OutputStrip();
    panel.Open();
    panel.mGUI->SetValue(2, 4, 1.0f);
    panel.mHost.mChanges.clear();
    panel.Press(10, 10);
    // An unmoved step skips the knob's own level 20 but still writes the other three. The release
    // 20 down then takes 0.1 off, writing 20 first and the others after it.
    panel.MoveTo(10, 10);
    EXPECT_EQ(panel.mHost.mChanges, (std::vector<int>{21, 22, 23})) << "also when the pointer did not move";
    panel.mHost.mChanges.clear();
    panel.Release(10, 30);
    EXPECT_EQ(panel.mHost.mChanges, (std::vector<int>{20, 21, 22, 23}));
    for (int parameter = 20; parameter <= 23; ++parameter)
        EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(parameter), 0.9f) << parameter;
    EXPECT_FLOAT_EQ(panel.As<cvKnob5>(4)->GetValue(), 0.9f);
}

TEST_F(cvKnobTest, UngangedKnobMovesItsOwnLevelOnly)
{
    Panel panel = OutputStrip();
    panel.Open();
    panel.Press(40, 10);
    panel.Release(40, 30);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel34), 0.9f);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 1.0f);
    EXPECT_FLOAT_EQ(panel.As<cvKnob5>(2)->GetValue(), 1.0f) << "an unganged knob ignores the others";
}

TEST_F(cvKnobTest, HardwareControlledKnobIgnoresPressesButFollowsItsLevel)
{
    Panel panel = OutputStrip();
    panel.Open();
    // The flag blocks the mouse only: the drag leaves 1.0 in place, while a level set from
    // elsewhere still reaches the knob.
    panel.mGUI->SetValue(2, 5, 1.0f);
    EXPECT_TRUE(panel.As<cvKnob5>(2)->IsDisabled());
    panel.Press(10, 10);
    panel.Release(10, 30);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 1.0f);
    panel.mGUI->SetValue(2, 0, 0.3f);
    EXPECT_FLOAT_EQ(panel.As<cvKnob5>(2)->GetValue(), 0.3f);
}

TEST_F(cvKnobTest, OutputKnobResetsTheGangOnlyWhileGanged)
{
    Panel panel = OutputStrip();
    panel.Open();
    auto* knob = panel.As<cvKnob5>(2);
    // A knob's own level can be reset in both states, the other levels and link 5 only while
    // ganged. Link 4 is refused in both, so a reset does not switch the gang itself.
    const struct {
        int link;
        bool unganged, ganged;
    } cases[] = {{0, true, true}, {1, false, true}, {3, false, true}, {4, false, false}, {5, false, true}};
    for (const auto& c : cases)
        EXPECT_EQ(knob->CanReset(c.link), c.unganged) << c.link;
    panel.mGUI->SetValue(2, 4, 1.0f);
    for (const auto& c : cases)
        EXPECT_EQ(knob->CanReset(c.link), c.ganged) << c.link;
}

TEST_F(cvKnobTest, OutputKnobsBlendIntoTheirStripAtTheirOffset)
{
    Panel panel = OutputStrip();
    cvtest::CountingPort port(panel.mWindow);
    // The counting port is handed over directly in place of Open. One window copy shows that the
    // knobs draw into the strip's picture, not into the window.
    panel.mGUI->SetPort(&port);
    panel.mGUI->SetValue(3, 0, 0.5f);
    panel.Paint();
    EXPECT_EQ(port.mWindowCopies, 1) << "the strip, in one copy";
    EXPECT_EQ(panel.Pixel(3, 5), 0x00FE1Bu) << "first knob's track at its offset";
    EXPECT_EQ(panel.Pixel(7, 9), 0xFE001Bu) << "first knob, inset by four";
    EXPECT_EQ(panel.Pixel(37, 9), 0xFE000Du) << "second knob at 0.5";
    // Full 0x80 rather than 0x7F: no knob's mask was blended over this column.
    EXPECT_EQ(panel.Pixel(31, 20), kGrey) << "the strip's piece between the knobs";
    // The port was declared after the panel and is destroyed before it, so it has to be detached
    // while it still exists.
    panel.mGUI->SetPort(nullptr);
}

TEST_F(cvKnobTest, OutputKnobOutsideAStripPaintsNothing)
{
    Panel panel(200, 100,
                {Record(1, {3, 30, 5, 30}, "cvKnob5", 0, kKnobArgs,
                        Links(Param::kOutputLevel12, Param::kOutputLevel34, Param::kOutputLevel56,
                              Param::kOutputLevel78, kGang, Param::kHardwareControl12))});
    panel.mWindow.Surface().Fill(0x11);
    panel.Open();
    panel.Paint();
    EXPECT_EQ(panel.Pixel(7, 9), 0x111111u);
    // Only painting depends on the strip: the drag of 20 down still takes the level from 1.0 to
    // 0.9.
    panel.Press(10, 10);
    panel.Release(10, 30);
    EXPECT_FLOAT_EQ(panel.mPlugin.GetParameter(Param::kOutputLevel12), 0.9f) << "it still follows the mouse";
}

} // namespace
