/*
 * Checks what one parameter change causes: register writes at the simulated unit, changes to other
 * parameters, and calls to the windows. A typical test starts a unit, lets it settle so that
 * start-up traffic is out of the way, makes an edit, and compares the recorded accesses and the UI
 * log. Writes are compared as text such as "W91=1", register then value, and a log line such as
 * "p41" is the notice that parameter 41 changed. Clear between steps keeps one step's records out
 * of the next. Some effects reach the unit only on a later heartbeat pass, which the tests run
 * explicitly with Passes.
 */
#include "AppFixture.h"

#include "model/ParameterIds.h"
#include "protocol/Registers.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The log lines of one full refresh, in order: the floating window before the main one, and the
// hardware state before the ADAT state in both.
const std::vector<std::string> kHardwareRefresh = {"hardware float", "adat float", "hardware main", "adat main"};

// Normalised value of the sample-rate selector for a code: (code - 1) / 8.
float RateSelector(int code)
{
    // Code 4 gives 3 / 8 = 0.375, and the top of the range, 1.0, stands for code 9.
    return static_cast<float>(code - 1) / 8.0f;
}

} // namespace

TEST_F(AppTest, SwitchesWriteTheirCoefficientOnEveryChange)
{
    struct Case {
        int index;
        float value;
        const char* write;
    };
    // Identify writes the same value whether it goes on or off; the other three write the state
    // itself.
    const Case cases[] = {
        {25, 1.0f, "W102=2049"}, {25, 0.0f, "W102=2049"},   // identify, on or off
        {32, 1.0f, "W91=1"},     {32, 0.0f, "W91=0"},
        {33, 1.0f, "W104=1"},    {33, 0.0f, "W104=0"},
        {16, 1.0f, "W87=1"},     {16, 0.0f, "W87=0"},        // dim of outputs 1+2
    };
    StartOneUnit();
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SCOPED_TRACE(c.value);
        Edit(c.index, c.value);
        // ElementsAre demands exactly one write, so a repeated or additional one fails the case.
        EXPECT_THAT(Writes(Sim().Accesses()), ElementsAre(c.write));
        Clear();
    }
}

TEST_F(AppTest, ParametersWithoutARowDoNothing)
{
    StartOneUnit();
    Settle();
    // Mix levels such as 62 are in the list because an edit alone doesn't send them; they wait for
    // a heartbeat pass, and none runs here.
    for (int index : {0, 17, 19, 24, 27, 35, 38, 39, 40, 43, 44, 45, 49, 50, 53, 62, 130, 179, 180}) {
        Edit(index, 1.0f);
        Edit(index, 0.0f);
    }
    EXPECT_THAT(Sim().Accesses(), IsEmpty());
    EXPECT_THAT(mUI.messages, IsEmpty());
}

TEST_F(AppTest, PhantomPowerAndInsertsSilenceTheirLevelsAroundTheWriteOnTheXL)
{
    struct Case {
        int index;
        std::vector<int> levels;
        std::vector<std::string> writes;   // the silenced levels' gains, then the switch
    };
    // A level owns two neighbouring gains, starting at twice its distance from 62: level 66 has 8
    // and 9, level 67 has 10 and 11. So parameter 28 silences four levels with eight writes before
    // its switch, while 30 silences one level with two. The switch has to come last, when the
    // gains are already at zero.
    const Case cases[] = {
        {28, {62, 63, 64, 65}, {"W0=0", "W1=0", "W2=0", "W3=0", "W4=0", "W5=0", "W6=0", "W7=0", "W98=1"}},
        {29, {66, 67, 68, 69}, {"W8=0", "W9=0", "W10=0", "W11=0", "W12=0", "W13=0", "W14=0", "W15=0", "W99=1"}},
        {30, {66}, {"W8=0", "W9=0", "W100=1"}},
        {31, {67}, {"W10=0", "W11=0", "W101=1"}},
    };
    StartOneUnit();
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Edit(c.index, 1.0f);
        EXPECT_EQ(Writes(Sim().Accesses()), c.writes);
        for (int level : c.levels)
            EXPECT_EQ(Get(level), 0.5f);   // back in the model at once ...
        Clear();
        Passes(1);   // ... and at the unit on the next pass
        // The pass restores the gains but does not repeat the switch, hence one write fewer: 9 - 1
        // = 8 for parameter 28, 3 - 1 = 2 for parameter 30.
        EXPECT_EQ(Writes(Sim().Accesses()).size(), c.writes.size() - 1);
        Edit(c.index, 0.0f);
        // Builds the expected off write by replacing the last character, so "W98=1" becomes
        // "W98=0". This works because the switch value is a single digit.
        EXPECT_EQ(Writes(Sim().Accesses()).back(), c.writes.back().substr(0, c.writes.back().size() - 1) + "0");
        // Lets the gains be restored now, so their writes are dropped by Clear and don't show up
        // in the next case.
        Passes(1);
        Clear();
    }
}

TEST_F(AppTest, PhantomPowerOnTheSLChangesOnlyTheParameter)
{
    // False selects the SL, which gets no register write for this switch; the observers are still
    // told.
    StartOneUnit(false);
    Settle();
    Edit(Param::kPhantom1to4, 1.0f);
    EXPECT_THAT(Sim().Accesses(), IsEmpty());
    EXPECT_THAT(mUI.log, ElementsAre("p28"));
}

TEST_F(AppTest, SyncSourceGoesToTheUnitAndClearsSyncLocked)
{
    StartOneUnit();
    Settle();
    PassUntil(8);
    // The flag has to be on first, or finding it at 0 after the edit would prove nothing.
    ASSERT_EQ(Get(Param::kSyncLocked), 1.0f);
    Clear();
    Edit(Param::kSyncSource, 2.0f / 8.0f);   // S/PDIF
    EXPECT_THAT(Writes(Sim().Accesses()),
                ElementsAre("W93=" + std::to_string(UnitRegisters::ClockSourceValue(UnitRegisters::kSyncSPDIF))));
    EXPECT_EQ(Get(Param::kSyncLocked), 0.0f);
    EXPECT_THAT(mUI.log, ElementsAre("p45", "p42"));   // the handler runs before the observers hear of 42
}

TEST_F(AppTest, TurningAnInputGroupOffClearsAndRedispatchesItsSolos)
{
    struct Case {
        int enable;
        int firstSolo;
        int count;
    };
    // The groups' solos lie one after another: 86 to 87, 88 to 95 and 96 to 103. A fresh unit is
    // started for each case so no solo or saved mute carries over.
    for (const Case& c : {Case{46, 86, 2}, Case{47, 88, 8}, Case{48, 96, 8}}) {
        SCOPED_TRACE(c.enable);
        StartOneUnit();
        Settle();
        Edit(c.firstSolo + 1, 1.0f);   // solo the group's second input: every other input is muted
        // Input 6 is the second input of none of the three groups, so it must be muted whichever
        // one is tested.
        ASSERT_EQ(Get(Param::kInput6Mute), 1.0f);

        Edit(c.enable, 1.0f);   // on: nothing
        EXPECT_EQ(Get(c.firstSolo + 1), 1.0f);

        Clear();
        // The group's inputs may no longer hold a solo once it is off, or the remaining inputs
        // would stay muted by something the user can't see.
        Edit(c.enable, 0.0f);
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(Get(c.firstSolo + k), 0.0f);
        // The re-dispatch of the soloed input was the last solo going off: the saved mutes are back.
        for (int k = 0; k < 26; ++k)
            EXPECT_EQ(Get(Param::kInput1Mute + k), 0.0f) << k;
        // Cleared and re-dispatched one after the other, in order.
        std::vector<std::string> solos;
        // Keeps just the notices of the group's first two solos, because the log also holds those
        // of the mutes and the enable.
        for (const std::string& line : mUI.log)
            if (line == "p" + std::to_string(c.firstSolo) || line == "p" + std::to_string(c.firstSolo + 1))
                solos.push_back(line);
        // The first solo was never on, yet it is dispatched as well and comes ahead of the second:
        // "p86" before "p87" for the first case.
        EXPECT_EQ(solos.front(), "p" + std::to_string(c.firstSolo));
    }
}

TEST_F(AppTest, TurningAnInputGroupOffWithoutItsSolosOnKeepsThePlainMutes)
{
    struct Case {
        int enable;
        bool otherSolo;   // another group's input soloed
    };
    for (const Case& c : {Case{46, false}, Case{47, false}, Case{48, false}, Case{47, true}}) {
        SCOPED_TRACE(c.enable);
        StartOneUnit();
        Settle();
        // These are offsets from input 1, so 2 means input 3. They are spread over the inputs so
        // that a restore that clears mutes wrongly shows up in several places.
        for (int input : {2, 8, 11, 22})
            Edit(Param::kInput1Mute + input, 1.0f);
        if (c.otherSolo)
            Edit(Param::kInput2Solo, 1.0f);
        // Taken after the other group's solo, so in that case it holds the mutes the solo imposes,
        // not the four plain ones.
        std::vector<float> before;
        for (int k = 0; k < 26; ++k)
            before.push_back(Get(Param::kInput1Mute + k));

        Edit(c.enable, 0.0f);
        Edit(c.enable, 0.0f);   // as the ADAT lamps write it whenever a layout is lent or taken back
        for (int k = 0; k < 26; ++k)
            EXPECT_EQ(Get(Param::kInput1Mute + k), before[static_cast<size_t>(k)]) << k;
        // Mutes that merely look right while the solo is on are not enough: the plain ones saved
        // behind it must have survived both edits too, and taking the solo off brings them out.
        if (c.otherSolo) {
            Edit(Param::kInput2Solo, 0.0f);   // the solo that was on still restores the plain mutes
            for (int k = 0; k < 26; ++k)
                EXPECT_EQ(Get(Param::kInput1Mute + k), k == 2 || k == 8 || k == 11 || k == 22 ? 1.0f : 0.0f) << k;
        }
    }
}

TEST_F(AppTest, OutputSolosMirrorTheMuteOfOutputsOneTwoToTheUnit)
{
    StartOneUnit();
    Settle();
    Edit(Param::kSoloOutputs34, 1.0f);   // solo outputs 3+4
    // Soloing 3+4 mutes 1+2, and that mute is the single write the unit gets. The solo itself
    // isn't written.
    EXPECT_THAT(Writes(Sim().Accesses()), ElementsAre("W88=1"));
    EXPECT_EQ(Get(Param::kMuteOutputs12), 1.0f);
    EXPECT_EQ(Get(Param::kMuteOutputs34), 0.0f);
    Clear();
    Edit(Param::kSoloOutputs34, 0.0f);
    EXPECT_THAT(Writes(Sim().Accesses()), ElementsAre("W88=0"));
    EXPECT_EQ(Get(Param::kMuteOutputs12), 0.0f);
    // The inputs' saved mutes are untouched by the outputs' solo.
    Edit(Param::kInput1Solo, 1.0f);
    // Had the outputs' solo replaced what was saved for the inputs, taking this solo off would
    // bring back the wrong mutes.
    Edit(Param::kInput1Solo, 0.0f);
    EXPECT_EQ(Get(Param::kInput4Mute), 0.0f);
}

TEST_F(AppTest, PresetsSetTheirParameters)
{
    StartOneUnit();
    Settle();
    // Leaves all nine parameters at 1, so the 0.5 and 0 that the track preset sets below are real
    // changes.
    Edit(Param::kSoundCardMode, 1.0f);
    for (int index : {53, 54, 55, 56, 57, 58, 59, 60, 61})
        EXPECT_EQ(Get(index), 1.0f) << index;

    // The values put in here all differ from 0.5, so a parameter the preset skips can be told from
    // one it resets. The linked pair is expected to keep its pans, while input 3, unlinked, goes
    // from 0.3 to 0.5.
    Set(Param::kLinkInputs12, 1.0f);   // inputs 1+2 linked
    Set(Param::kInput1MixPan, 0.2f);
    Set(Param::kInput2MixPan, 0.8f);
    Set(Param::kInput3MixPan, 0.3f);
    Set(Param::kInput1MixLevel, 0.9f);
    Edit(Param::kTrackMode, 0.0f);   // any change
    for (int index : {53, 54, 56, 58, 60})
        EXPECT_EQ(Get(index), 0.5f) << index;
    for (int index : {55, 57, 59, 61})
        EXPECT_EQ(Get(index), 0.0f) << index;
    for (int index = 62; index <= 69; ++index)
        EXPECT_EQ(Get(index), 0.5f) << index;
    EXPECT_EQ(Get(Param::kInput1MixPan), 0.2f);   // linked: left alone
    EXPECT_EQ(Get(Param::kInput2MixPan), 0.8f);
    for (int index = 72; index <= 77; ++index)
        EXPECT_EQ(Get(index), 0.5f) << index;
    EXPECT_THAT(Sim().Accesses(), IsEmpty());   // the unit hears of them on the next pass
}

TEST_F(AppTest, ASampleRateRequestWritesTheRateAndRefreshesBothWindows)
{
    StartOneUnit();
    Settle();
    Edit(Param::kSampleRate, RateSelector(4));
    // Contains is used because changing the rate may involve other writes as well.
    EXPECT_THAT(Writes(Sim().Accesses()), Contains("W84=4"));
    EXPECT_FALSE(Hal().IsOpen());   // the heartbeat reopens at the new rate
    // Compares the last five lines only: the four of the refresh, then the notice of 41, which
    // comes after the handler is done. Whatever the rate change logs earlier is left open.
    std::vector<std::string> expected = kHardwareRefresh;
    expected.push_back("p41");
    EXPECT_THAT(std::vector<std::string>(mUI.log.end() - 5, mUI.log.end()), ::testing::ElementsAreArray(expected));
}

TEST_F(AppTest, RequestingTheCurrentRateWritesNothingButStillRefreshes)
{
    // 96000 is code 4, the very rate requested below, so the unit must not be touched at all.
    StartOneUnit(true, 96000);
    Settle();
    Edit(Param::kSampleRate, RateSelector(4));
    EXPECT_THAT(Sim().Accesses(), IsEmpty());
    // Here the whole log is compared, so the refresh must be the only thing that happens before
    // the notice.
    EXPECT_EQ(mUI.log, (std::vector<std::string>{"hardware float", "adat float", "hardware main", "adat main", "p41"}));
}

TEST_F(AppTest, AFailedRateChangePutsTheSelectorBack)
{
    StartOneUnit();
    Settle();
    using platform::sim::TransferKind;
    // Makes the three kinds of transfer fail for good, whichever of them the rate change uses.
    // This has to wait until the unit has settled, since starting up needs working transfers.
    for (TransferKind kind : {TransferKind::BlockWrite, TransferKind::QuadletWrite, TransferKind::AVC})
        Unit().Script(kind, kIOReturnError, platform::sim::SimUnit::kAlways);
    Edit(Param::kSampleRate, RateSelector(2));
    // Code 1 was selected before the request for code 2, so the selector must show it again.
    EXPECT_EQ(GetReal(Param::kSampleRate), 1.0f);
}

TEST_F(AppTest, SelectorCodesBeyondTheRateTableRequestNothing)
{
    StartOneUnit();
    Settle();
    // The table ends at code 6. A unit still open afterwards shows that no rate change was begun,
    // as a successful one closes it.
    Edit(Param::kSampleRate, 1.0f);   // reads as 9
    EXPECT_THAT(Sim().Accesses(), IsEmpty());
    EXPECT_TRUE(Hal().IsOpen());
}

// The SL runs the rates up to 96 kHz. Found at a higher one it shows as at a rate outside the table (code 7,
// which the selector holds as 6), and the selector's codes 5 and 6 ask it for nothing, as codes beyond the
// table do. The XL shows and runs every code.
TEST_F(AppTest, TheSelectorTakesOnlyTheRatesTheModelRuns)
{
    struct Case {
        bool xl;
        int rate;
        float shown;   // parameter 41, real, once the heartbeat has copied the rate in
    };
    const Case cases[] = {
        {true, 44100, 1.0f},  {true, 48000, 2.0f},  {true, 88200, 3.0f},   {true, 96000, 4.0f},
        {true, 176400, 5.0f}, {true, 192000, 6.0f}, {false, 44100, 1.0f},  {false, 48000, 2.0f},
        {false, 88200, 3.0f}, {false, 96000, 4.0f}, {false, 176400, 6.0f}, {false, 192000, 6.0f},
    };
    for (const Case& c : cases) {
        // Codes 5 and 6 are the two rates above 96 kHz, the only ones on which the two models
        // differ.
        for (int code : {5, 6}) {
            SCOPED_TRACE(std::string(c.xl ? "XL at " : "SL at ") + std::to_string(c.rate) + ", code " +
                         std::to_string(code) + " selected");
            StartOneUnit(c.xl, c.rate);
            Settle();
            EXPECT_EQ(GetReal(Param::kSampleRate), c.shown);
            Sim().ClearTraces();
            Edit(Param::kSampleRate, RateSelector(code));
            // A write is due only if the model runs the rate and isn't at it already. The XL at
            // 176400 ignores code 5 but writes "W84=6" for code 6. Of the 24 runs 10 write: the
            // XL's 12 less the two that ask for the current rate.
            if (c.xl && UnitRegisters::CodeToRate(code) != c.rate) {
                EXPECT_THAT(Writes(Sim().Accesses()), Contains("W84=" + std::to_string(code)));
            } else {
                // Only the rate register is ruled out; other writes are no concern here.
                EXPECT_THAT(Writes(Sim().Accesses()), Not(Contains(::testing::StartsWith("W84="))));
                EXPECT_TRUE(Hal().IsOpen());
            }
        }
    }
}

TEST_F(AppTest, WithTwoUnitsRateAndAC3ChangesAreRefused)
{
    Start(Scenario({UnitSpec(42), UnitSpec(43)}));
    Settle();
    // Asks for code 2 while the selector stands at 1, so this is a genuine change and not one
    // skipped as already current.
    Edit(Param::kSampleRate, RateSelector(2));
    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(mUI.messages[0].form, MessageForm::kRefusal);
    EXPECT_EQ(mUI.messages[0].caption, "CorvaneControl Deck");
    EXPECT_EQ(mUI.messages[0].text,
              "Setting the sample rate when more than one unit is connected is not supported.  Please connect each "
              "unit individually and set it to the desired sample rate, before connecting all the units in "
              "turn.\n\nSorry for the inconvenience.");
    EXPECT_EQ(GetReal(Param::kSampleRate), 1.0f);
    // A refused request ends before the window refresh, unlike a request for the current rate,
    // which still refreshes.
    EXPECT_THAT(mUI.log, Not(Contains("hardware main")));
    // Empties the messages too, so the AC3 refusal below is again number 0 and the only one.
    Clear();

    Edit(Param::kAC3Passthrough, 1.0f);
    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(mUI.messages[0].form, MessageForm::kRefusal);
    EXPECT_EQ(mUI.messages[0].text,
              "Changing the AC3 mode when more than one unit is connected is not supported.  Please connect each "
              "unit individually to enable/disable AC3.\n\nSorry for the inconvenience.");
    EXPECT_EQ(Get(Param::kAC3Passthrough), 0.0f);
    EXPECT_THAT(Writes(Sim().Accesses()), IsEmpty());
}

TEST_F(AppTest, AC3IsAskedOfTheUnitOnlyWhenItDiffers)
{
    StartOneUnit();
    Settle();
    // A request equal to the unit's state must cause no access at all, not even a read.
    Edit(Param::kAC3Passthrough, 0.0f);   // as the unit is: nothing
    EXPECT_THAT(Sim().Accesses(), IsEmpty());
    Edit(Param::kAC3Passthrough, 1.0f);
    EXPECT_THAT(Writes(Sim().Accesses()), Contains("W103=1"));
    EXPECT_TRUE(Hal().GetAC3Passthrough());
}

TEST_F(AppTest, TheNameDialogWritesWhatItHoldsAfterOKOrCancel)
{
    struct Case {
        const char* typed;   // null: cancelled
        const char* written;
    };
    for (const Case& c : {Case{"Live1", "Live1"}, Case{nullptr, "Studio"}}) {
        SCOPED_TRACE(c.written);
        StartOneUnit();
        Settle();
        // Cancelling hands back the name the dialog was given, so the cancelled case still writes
        // "Studio" and retitles the windows just as OK does.
        mUI.nameDialog = [&](const std::string& name) { return c.typed ? std::string(c.typed) : name; };
        Edit(Param::kEditUnitName, 1.0f);
        EXPECT_THAT(mUI.nameDialogs, ElementsAre("Studio"));
        EXPECT_EQ(Unit().Name(), c.written);
        EXPECT_THAT(Writes(Sim().Accesses()), Contains("W108=0"));   // the unit keeps it
        const std::string written = c.written;
        // The display is detached before the dialog opens and attached again only after the titles
        // and names are set. Both windows get the new name, though only the main one is active, so
        // a later switch shows it too.
        EXPECT_THAT(mUI.log, ElementsAre("detach main", "name dialog main", "title float CorvaneControl Deck - \"" +
                                             written + "\" ready",
                                         "title main CorvaneControl Deck - \"" + written + "\" ready",
                                         "set name float " + written, "set name main " + written, "attach main", "p26"));
    }
}

TEST_F(AppTest, AFailedNameWriteLeavesTheWindowsAlone)
{
    StartOneUnit();
    Settle();
    Hal().Close();
    Clear();
    Edit(Param::kEditUnitName, 1.0f);   // the name still reads (any listed unit), but the write needs the unit open
    // Without a successful write no title or name line appears, but the display still has to be
    // attached again after the dialog.
    EXPECT_THAT(mUI.log, ElementsAre("detach main", "name dialog main", "attach main", "p26"));
}

TEST_F(AppTest, SettingsFileButtonsRunTheirDialogsWithTheDisplayDetached)
{
    StartOneUnit();
    Settle();
    Set(Param::kFloatWindowMode, 1.0f);   // floating: the floating window is the active one
    Clear();
    Edit(Param::kSaveSettingsFile, 1.0f);
    // The detach, the dialog and the attach must all name the same window, the active one; the
    // notice of the button comes last.
    EXPECT_THAT(mUI.log, ElementsAre("detach float", "save dialog float", "attach float", "p37"));
    ASSERT_EQ(mUI.fileDialogs.size(), 1u);
    EXPECT_STREQ(mUI.fileDialogs[0].message, "Save Corvane Deck Mix file");
    EXPECT_STREQ(mUI.fileDialogs[0].defaultFile, "Settings.cvdck");
    EXPECT_STREQ(mUI.fileDialogs[0].wildcard, "Corvane Deck Mix file (*.cvdck)|*.cvdck");

    Clear();
    Edit(Param::kLoadSettingsFile, 1.0f);
    EXPECT_THAT(mUI.log, ElementsAre("detach float", "open dialog float", "attach float", "p36"));
    // Clear has emptied the dialog list, so the open dialog is entry 0 again. Unlike saving,
    // loading proposes no file name.
    EXPECT_STREQ(mUI.fileDialogs[0].message, "Load Corvane Deck Mix file");
    EXPECT_STREQ(mUI.fileDialogs[0].defaultFile, "");
    EXPECT_FALSE(mUI.fileDialogs[0].save);
}
