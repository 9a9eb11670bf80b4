// The selector LEDs with an availability link: the XL-only rate LEDs and the sync-source LEDs with their
// covers, fallbacks to the parameter's minimum, the current-source picture and Option-click.
#include "controls/cvExtLed.h"
#include "controls/cvExtLed2.h"

#include "cvSlidersTestSupport.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cvsliders::LoggedPanel;
using cvtest::Record;
using Strings = std::vector<std::string>;

namespace {

// Through a full mask the blend keeps 255/256 of the art: (c * 255) >> 8 per channel.
constexpr uint32_t kLit = 0xFE1F00;     // art 0xFF2000
// For example 0x20 is 32, and 32 * 255 >> 8 is 31, or 0x1F; 0xFF becomes 0xFE in the same way.
constexpr uint32_t kCovered = 0x1F1FFE; // art 0x2020FF
constexpr uint32_t kCurrent = 0x1FFE1F; // art 0x20FF20

// The last line is the value the LED stands for: a click on this one writes 5 to the sample rate,
// and it is lit while the rate is 5.
constexpr const char* kRate5 = "SampleRateLed.bmp\nLEDCover.bmp\nLEDMask.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n5";
constexpr const char* kRate6 = "SampleRateLed.bmp\nLEDCover.bmp\nLEDMask.bmp\nBackground.bmp\nSampleRateLedMask.bmp\n6";
// A sync LED takes one more picture than a rate LED, shown while its source is the one reported as
// current; the value comes after it.
constexpr const char* kSyncSpdif =
    "SyncLed.bmp\nSPDIFSyncLabelCover.bmp\nSyncLabelMask.bmp\nBackground.bmp\nSampleRateLedMask.bmp\nCurrentSyncLed.bmp\n2";
constexpr const char* kSyncAdat1 =
    "SyncLed.bmp\nADAT1SyncLabelCover.bmp\nSyncLabelMask.bmp\nBackground.bmp\nSampleRateLedMask.bmp\nCurrentSyncLed.bmp\n3";
// Value 0 is also the minimum of the sync source, so this is the LED that lights when another one
// falls back.
constexpr const char* kSyncInternal =
    "SyncLed.bmp\nWCLKSyncLabelCover.bmp\nSyncLabelMask.bmp\nBackground.bmp\nSampleRateLedMask.bmp\nCurrentSyncLed.bmp\n0";

// The order is left, right, top, bottom: 313 - 274 and 368 - 355 give 39 x 13, the size of the
// art.
constexpr Rect kLed5{274, 313, 355, 368};
constexpr Rect kLed6{274, 313, 367, 380};
constexpr Rect kSpdif{380, 419, 309, 322};
constexpr Rect kAdat1{380, 419, 323, 336};
constexpr Rect kInternal{380, 419, 365, 378};

class cvExtLedPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the archive before filling it, so a name such as Missing.bmp cannot be found
        // because an earlier test added it.
        cvtest::ResetArchive();
        cvtest::AddPlaceBackground("Background.bmp", 430, 390);
        cvtest::AddSolid("SampleRateLed.bmp", 39, 13, 0xFF2000);
        cvtest::AddSolid("SyncLed.bmp", 39, 13, 0xFF2000);
        cvtest::AddFullMask("SampleRateLedMask.bmp", 39, 13);
        cvtest::AddSolid("LEDCover.bmp", 39, 13, 0x2020FF);
        cvtest::AddFullMask("LEDMask.bmp", 39, 13);
        // The covers share one colour, so kCovered is the expected pixel whichever LED is covered.
        cvtest::AddSolid("SPDIFSyncLabelCover.bmp", 39, 13, 0x2020FF);
        cvtest::AddSolid("ADAT1SyncLabelCover.bmp", 39, 13, 0x2020FF);
        cvtest::AddSolid("WCLKSyncLabelCover.bmp", 39, 13, 0x2020FF);
        cvtest::AddFullMask("SyncLabelMask.bmp", 39, 13);
        cvtest::AddSolid("CurrentSyncLed.bmp", 39, 13, 0x20FF20);
    }
    void TearDown() override { cvtest::ResetArchive(); }

    static LoggedPanel MakeRates()
    {
        // Both LEDs select on the same parameter, so lighting one puts the other out. The third
        // link is the availability flag, here the same for both.
        return LoggedPanel(
            430, 390,
            {Record(1, kLed5, "cvExtLed", 0, kRate5, Links(Param::kSampleRate, Param::kInUse, Param::kModelXL)),
             Record(2, kLed6, "cvExtLed", 0, kRate6, Links(Param::kSampleRate, Param::kInUse, Param::kModelXL))});
    }
    static LoggedPanel MakeSync()
    {
        // The third link differs for each LED: an enable flag for the two inputs, the sample rate
        // for the internal clock. The fourth is the reported current source, which is separate
        // from the selected one in the first link.
        return LoggedPanel(
            430, 390,
            {Record(1, kSpdif, "cvExtLed2", 0, kSyncSpdif,
                    Links(Param::kSyncSource, Param::kSyncLocked, Param::kEnableSPDIF, Param::kSyncStatus)),
             Record(2, kAdat1, "cvExtLed2", 0, kSyncAdat1,
                    Links(Param::kSyncSource, Param::kSyncLocked, Param::kEnableADAT1, Param::kSyncStatus)),
             Record(3, kInternal, "cvExtLed2", 0, kSyncInternal,
                    Links(Param::kSyncSource, Param::kSyncLocked, Param::kSampleRate, Param::kSyncStatus))});
    }
    // The art is one solid colour, so a single point inside the 39 x 13 LED is enough. Piece reads
    // the background at the same point.
    static uint32_t Shown(LoggedPanel& panel, const Rect& rect) { return panel->Pixel(rect.left + 10, rect.top + 4); }
    static uint32_t Piece(const Rect& rect) { return cvtest::Place(rect.left + 10, rect.top + 4); }
};

TEST_F(cvExtLedPanel, OnTheSlModelTheHighRatesAreCoveredAndTakeNoPress)
{
    LoggedPanel panel = MakeRates();
    panel->Open();
    panel->Paint();
    EXPECT_FALSE(panel->As<cvExtLed>(1)->IsAvailable());
    EXPECT_EQ(Shown(panel, kLed5), kCovered);
    EXPECT_EQ(Shown(panel, kLed6), kCovered);
    // Drops whatever opening the panel logged, so that the list holds only what the click causes.
    panel.Clear();
    panel->Click(290, kLed5.top + 5);
    EXPECT_TRUE(panel.Writes().empty());

    panel->mPlugin.SetParameter(Param::kModelXL, 1.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed5), Piece(kLed5));
    panel.Clear();
    panel->Click(290, kLed5.top + 5);
    // One click gives one write, reported to the host first and then to the observers; 41 is the
    // sample rate.
    EXPECT_EQ(panel.Writes(), (Strings{"host:41", "obs:41"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 5.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed5), kLit);
    // The other LED is available but not selected, so it shows neither the cover nor the lit art.
    EXPECT_EQ(Shown(panel, kLed6), Piece(kLed6));
}

TEST_F(cvExtLedPanel, LosingTheXlModelMovesAHighRateToTheMinimum)
{
    LoggedPanel panel = MakeRates();
    panel->Open();
    panel->mPlugin.SetParameter(Param::kModelXL, 1.0f);
    // Selects rate 5 while the model allows it, which is the state the flag then takes away.
    panel->Click(290, kLed5.top + 5);
    panel.Clear();
    panel->mPlugin.SetParameter(Param::kModelXL, 0.0f);
    // The LED writes while it is told of the flag, before the observers hear of the flag itself.
    EXPECT_EQ(panel.Writes(), (Strings{"host:41", "obs:41", "obs:180"}));
    // The fallback is the bottom of the parameter's own range, not a plain zero: the normalized
    // value is 0 while the real rate is 1.
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kSampleRate), 0.0f);
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 1.0f);
    // The fallback and the lost flag both change what is shown, so a repaint must be pending.
    EXPECT_TRUE(panel->mGUI->IsDirty());
    panel->Paint();
    EXPECT_EQ(Shown(panel, kLed5), kCovered);
    EXPECT_EQ(Shown(panel, kLed6), kCovered);
}

TEST_F(cvExtLedPanel, LosingTheXlModelLeavesAnotherRateAlone)
{
    LoggedPanel panel = MakeRates();
    panel->Open();
    panel->mPlugin.SetParameter(Param::kModelXL, 1.0f);
    // Rate 3 belongs to neither LED, so neither may fall back. Only the flag's own notice, 180, is
    // logged, and a value set from outside this way is not reported to the host.
    panel->mPlugin.SetParameterReal(Param::kSampleRate, 3.0f);
    panel.Clear();
    panel->mPlugin.SetParameter(Param::kModelXL, 0.0f);
    EXPECT_EQ(panel.Writes(), (Strings{"obs:180"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 3.0f);
}

TEST_F(cvExtLedPanel, InternalClockIsLitWhileTheSourceIsExactlyZero)
{
    LoggedPanel panel = MakeSync();
    // None of the three LEDs has the value 5, so the current-source picture, which wins over the
    // lit one, cannot hide the result.
    panel->mPlugin.SetParameterReal(Param::kSyncStatus, 5.0f);   // the unit reports word clock
    panel->Open();
    panel->Paint();
    EXPECT_EQ(Shown(panel, kInternal), kLit);
    EXPECT_EQ(Shown(panel, kSpdif), Piece(kSpdif));

    panel.Clear();
    panel->Click(390, kSpdif.top + 5);
    EXPECT_EQ(panel.Writes(), (Strings{"host:42", "obs:42"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSyncSource), 2.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kSpdif), kLit);
    EXPECT_EQ(Shown(panel, kInternal), Piece(kInternal));
}

TEST_F(cvExtLedPanel, TheCurrentSourcePictureWinsOverSelectionAndCover)
{
    // The order of precedence is current source, then selected, then covered, then the plain
    // piece. With 2 selected, 3 current and the input disabled, the ADAT1 LED has value 3 and
    // shows the current picture; with 0 current it is neither current nor selected and shows the
    // cover.
    const struct {
        float selected, current, adatEnabled;
        uint32_t adat1;
    } cases[] = {
        {2.0f, 3.0f, 1.0f, kCurrent}, // current while another is selected
        {3.0f, 3.0f, 1.0f, kCurrent}, // current and selected
        {2.0f, 0.0f, 1.0f, 0},        // neither: the plain piece
        {2.0f, 3.0f, 0.0f, kCurrent}, // current while unavailable
        {2.0f, 0.0f, 0.0f, kCovered},
    };
    for (const auto& c : cases) {
        // Each case gets a new panel whose values are set before it opens, so the first paint has
        // to pick them up without a later change.
        LoggedPanel panel = MakeSync();
        panel->mPlugin.SetParameterReal(Param::kSyncSource, c.selected);
        panel->mPlugin.SetParameterReal(Param::kSyncStatus, c.current);
        panel->mPlugin.SetParameter(Param::kEnableADAT1, c.adatEnabled);
        panel->Open();
        panel->Paint();
        // A zero in the table stands for the background piece, whose colour depends on the
        // position.
        EXPECT_EQ(Shown(panel, kAdat1), c.adat1 ? c.adat1 : Piece(kAdat1))
            << c.selected << ", " << c.current << ", " << c.adatEnabled;
    }
}

TEST_F(cvExtLedPanel, DisablingTheSelectedInputFallsBackToInternal)
{
    LoggedPanel panel = MakeSync();
    panel->mPlugin.SetParameterReal(Param::kSyncStatus, 5.0f);   // the unit reports word clock
    panel->Open();
    panel->Click(390, kAdat1.top + 5);
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSyncSource), 3.0f);
    panel.Clear();
    panel->mPlugin.SetParameter(Param::kEnableADAT1, 0.0f);
    // As with the rates, the LED's fallback write comes between the change of the flag and the
    // observers' notice of it, so 42 is logged before 47.
    EXPECT_EQ(panel.Writes(), (Strings{"host:42", "obs:42", "obs:47"}));
    EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSyncSource), 0.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kAdat1), kCovered);
    EXPECT_EQ(Shown(panel, kInternal), kLit);

    panel.Clear();
    panel->Click(390, kAdat1.top + 5);
    // The LED is covered now, so the click must not select the disabled input again.
    EXPECT_TRUE(panel.Writes().empty());
}

TEST_F(cvExtLedPanel, ASelectedLedShowsLitEvenWhileUnavailable)
{
    // An internal-clock LED whose availability is off: its fallback is its own value, so it stays selected.
    LoggedPanel panel(430, 390,
                      {Record(1, kInternal, "cvExtLed2", 0, kSyncInternal,
                              Links(Param::kSyncSource, Param::kSyncLocked, Param::kModelXL, Param::kSyncStatus))});
    // Makes another source the current one, since the current picture would otherwise win over the
    // lit one.
    panel->mPlugin.SetParameterReal(Param::kSyncStatus, 2.0f);
    // Clears before Open, not after it as elsewhere, because the write under test happens during
    // Open: the LED is selected and unavailable, so it writes its fallback, which is 0 again.
    panel.Clear();
    panel->Open();
    EXPECT_EQ(panel.Writes(), (Strings{"host:42", "obs:42"}));
    panel->Paint();
    EXPECT_EQ(Shown(panel, kInternal), kLit);
}

TEST_F(cvExtLedPanel, MissingBackgroundOrMaskLeavesNoImagesAndIndexZero)
{
    // The first case lacks the background, the second the LED mask, and the third has too few
    // arguments. In each the index stays 0, even where the last line says 2.
    const char* const cases[] = {
        "SyncLed.bmp\nSPDIFSyncLabelCover.bmp\nSyncLabelMask.bmp\nMissing.bmp\nSampleRateLedMask.bmp\nCurrentSyncLed.bmp\n2",
        "SyncLed.bmp\nSPDIFSyncLabelCover.bmp\nSyncLabelMask.bmp\nBackground.bmp\nMissing.bmp\nCurrentSyncLed.bmp\n2",
        "SyncLed.bmp\nSPDIFSyncLabelCover.bmp",
    };
    for (const char* args : cases) {
        LoggedPanel panel(
            430, 390,
            {Record(1, kSpdif, "cvExtLed2", 0, args,
                    Links(Param::kSyncSource, Param::kSyncLocked, Param::kEnableSPDIF, Param::kSyncStatus))});
        // Starts from a source other than 0, so that the write of index 0 by the click below can
        // be seen.
        panel->mPlugin.SetParameterReal(Param::kSyncSource, 4.0f);
        panel->Open();
        panel->Paint();
        EXPECT_EQ(panel->As<cvExtLed2>(1)->GetIndex(), 0) << args;
        EXPECT_EQ(Shown(panel, kSpdif), 0x000000u) << args;
        panel->Click(390, kSpdif.top + 5);
        EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSyncSource), 0.0f) << args;
    }
}

TEST_F(cvExtLedPanel, MissingArtLeavesThePlainPieceInItsPicture)
{
    LoggedPanel panel(
        430, 390,
        {Record(1, kSpdif, "cvExtLed2", 0,
                "SyncLed.bmp\nMissing.bmp\nSyncLabelMask.bmp\nBackground.bmp\nSampleRateLedMask.bmp\nMissing.bmp\n2",
                Links(Param::kSyncSource, Param::kSyncLocked, Param::kEnableSPDIF, Param::kSyncStatus))});
    // Makes the LED unavailable, so a cover would be due if the LED were not also the current
    // source.
    panel->mPlugin.SetParameter(Param::kEnableSPDIF, 0.0f);
    panel->mPlugin.SetParameterReal(Param::kSyncStatus, 2.0f);
    panel->Open();
    panel->Paint();
    // Current source, without its art: the plain piece, not the cover.
    EXPECT_EQ(Shown(panel, kSpdif), Piece(kSpdif));
    // The LED is no longer current and now calls for its cover, which is missing too, so the plain
    // piece shows again.
    panel->mPlugin.SetParameterReal(Param::kSyncStatus, 0.0f);
    panel->Paint();
    EXPECT_EQ(Shown(panel, kSpdif), Piece(kSpdif));
}

TEST_F(cvExtLedPanel, OptionClickResetsTheSelectionAloneNeverTheReportedStates)
{
    const struct {
        int id;
        int32_t x, y;
    } cases[] = {{3, 390, kInternal.top + 5}, {2, 390, kAdat1.top + 5}};
    for (const auto& c : cases) {
        LoggedPanel panel = MakeSync();
        panel->Open();
        // Every linked parameter is given a value a reset could disturb. The internal LED has the
        // sample rate as its availability link, so the check on rate 4 matters most there.
        panel->mPlugin.SetParameterReal(Param::kSyncSource, 3.0f);
        panel->mPlugin.SetParameterReal(Param::kSampleRate, 4.0f);
        panel->mPlugin.SetParameter(Param::kSyncLocked, 1.0f);
        panel->mPlugin.SetParameterReal(Param::kSyncStatus, 3.0f);
        panel.Clear();
        panel->SetOption(true);
        // Only the press is sent, so the reset must not wait for a release. On the ADAT1 LED the
        // result is 0 and not 3, which shows that the click did not select.
        panel->mGUI->MouseButton(c.x, c.y, 0, true);
        EXPECT_EQ(panel.Writes(), (Strings{"host:42", "obs:42"})) << c.id;
        EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSyncSource), 0.0f);
        EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSampleRate), 4.0f);
        EXPECT_FLOAT_EQ(panel->mPlugin.GetParameter(Param::kSyncLocked), 1.0f);
        EXPECT_FLOAT_EQ(panel->mPlugin.GetParameterReal(Param::kSyncStatus), 3.0f);
    }
}

} // namespace
