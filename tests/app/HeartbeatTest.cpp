#include "AppFixture.h"

#include "model/ParameterIds.h"
#include "protocol/Registers.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::vector<std::string> kHardwareRefresh = {"hardware float", "adat float", "hardware main", "adat main"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The unit writes of settings (coefficients 84 and above), leaving out the mixer's values.
std::vector<std::string> SettingWrites(const std::vector<CoeffAccess>& accesses)
{
    std::vector<CoeffAccess> settings;
    for (const CoeffAccess& a : accesses)
        if (a.write && a.id >= COEFF_SAMPLE_RATE && a.id != COEFF_OUTPUT_LINK)
            settings.push_back(a);
    return Steps(settings);
}

} // namespace

TEST_F(AppTest, FirstPassPushesTheRateThenHandlesTheOpenWithTheModelsInsertsHeadroomAndMIDI)
{
    StartOneUnit();
    Set(Param::kInsertInput1, 1.0f);   // insert for input 1 on, insert 2 off
    Set(Param::kPSUHeadroom, 1.0f);
    Set(Param::kMIDIThrough, 1.0f);
    Clear();
    // Changed and opened, from the open at start, and changed again: the facade's first read of the rate
    // (for the ADAT availability) is the one that notices it.
    ASSERT_EQ(App().PendingEvents(), 3);

    App().ProcessIdle();

    EXPECT_EQ(GetReal(Param::kSampleRate), 1.0f);
    EXPECT_EQ(SettingWrites(Sim().Accesses()), (std::vector<std::string>{"W100=1", "W101=0", "W91=1", "W104=1"}));
    // Code 0, then code 2: names, phantom flags from the unit, the re-dispatched inserts (each silencing its
    // level around the write), then code 2's own refresh, then the facade's code 0.
    EXPECT_EQ(mUI.log, Concat({{"p41"}, kHardwareRefresh, {"unit name float", "unit name main", "p28", "p29"},
                               {"p66", "p66", "p67", "p67"}, kHardwareRefresh, kHardwareRefresh, {"idle"}}));
    EXPECT_EQ(App().PendingEvents(), 0);
}

TEST_F(AppTest, PhantomPowerFollowsTheUnitWhenItOpens)
{
    StartOneUnit();
    Settle();
    Unit().SetCoefficient(COEFF_PHANTOM_5_8, 1);
    Hal().Close();
    ASSERT_TRUE(Hal().Reopen(Guid()));
    Passes(1);
    EXPECT_EQ(Get(Param::kPhantom1to4), 0.0f);
    EXPECT_EQ(Get(Param::kPhantom5to8), 1.0f);
}

TEST_F(AppTest, EveryEighthPassRefreshesLockSyncStatusAndSourceThenReconnects)
{
    StartOneUnit();
    Unit().SetSyncStatus(3);
    Settle();
    PassUntil(7);
    EXPECT_THAT(Steps(Sim().Accesses()), ::testing::Not(::testing::Contains(Steps({Read(COEFF_DIGIPS, 0)})[0])));
    EXPECT_EQ(Get(Param::kSyncLocked), 0.0f);
    Clear();

    Passes(1);
    ASSERT_EQ(App().GetIdleCount(), 8u);
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("R86", "R87", "R88", "R110", "R93", "R93"));
    EXPECT_THAT(mUI.log, ElementsAre("p45", "p43", "p42", "lost hidden", "idle"));
    EXPECT_EQ(Get(Param::kSyncLocked), 1.0f);
    EXPECT_EQ(GetReal(Param::kSyncStatus), 3.0f);
    EXPECT_EQ(GetReal(Param::kSyncSource), 0.0f);

    Clear();
    Passes(8);   // nothing changed: lock is not set again, status and source are
    EXPECT_THAT(mUI.log, ElementsAre("idle", "idle", "idle", "idle", "idle", "idle", "idle", "p43", "p42",
                                     "lost hidden", "idle"));
}

TEST_F(AppTest, AClosedUnitClearsSyncLockedAtOnceAndIsReopenedOnTheNextEighthPass)
{
    StartOneUnit();
    Settle();
    PassUntil(8);
    ASSERT_EQ(Get(Param::kSyncLocked), 1.0f);
    Hal().Close();
    Clear();

    Passes(1);
    EXPECT_THAT(mUI.log, ElementsAre("p45", "idle"));
    EXPECT_EQ(Get(Param::kSyncLocked), 0.0f);

    PassUntil(15);
    EXPECT_FALSE(Hal().IsOpen());
    Clear();
    Passes(1);   // the sixteenth: reopens, and the connection-lost window goes in the same pass
    EXPECT_TRUE(Hal().IsOpen());
    // Lock was read while still closed, so "Sync Locked" stays off and is not set again.
    EXPECT_THAT(mUI.log, ElementsAre("p43", "p42", "title float CorvaneControl Deck - \"Studio\" ready",
                                     "title main CorvaneControl Deck - \"Studio\" ready", "lost hidden", "idle"));
    EXPECT_EQ(App().PendingEvents(), 2);

    Clear();
    Passes(1);   // the open's codes: names, phantom flags and the re-dispatched settings follow now
    EXPECT_THAT(mUI.log, ::testing::Contains("unit name main"));
    EXPECT_EQ(SettingWrites(Sim().Accesses()), (std::vector<std::string>{"W100=0", "W101=0", "W91=0", "W104=0"}));
}

TEST_F(AppTest, AnUnpluggedUnitShowsTheConnectionLostWindowOnTheEighthPass)
{
    StartOneUnit();
    Settle();
    Sim().World().Unplug(0);
    Sim().Pump();
    PassUntil(8);
    EXPECT_EQ(mUI.log.back(), "idle");
    EXPECT_THAT(mUI.log, ::testing::Contains("lost shown"));
    EXPECT_THAT(mUI.log, ::testing::Not(::testing::Contains("lost hidden")));
}

TEST_F(AppTest, TheDriversRateReachesTheSelectorWithoutAnyWriteOfTheRate)
{
    struct Case {
        double driverHz;
        float code;
    };
    // 50 kHz is outside the table: code 7, which the selector's range keeps as 6.
    for (const Case& c : {Case{96000, 4}, Case{48000, 2}, Case{50000, 6}}) {
        SCOPED_TRACE(c.driverHz);
        StartOneUnit();
        Settle();
        SetDriverRate(c.driverHz);
        Passes(1);
        EXPECT_EQ(GetReal(Param::kSampleRate), c.code);
        EXPECT_THAT(SettingWrites(Sim().Accesses()), IsEmpty());
    }
}

TEST_F(AppTest, AnUnchangedOrUnknownRateSetsNothing)
{
    StartOneUnit();
    Settle();
    Set(Param::kSampleRate, 0.5f);
    Clear();
    Passes(1);
    EXPECT_THAT(mUI.log, ElementsAre("idle"));

    Hal().Close();   // closed: the unit manager knows no rate beyond the last one, which was seen already
    Passes(1);
    EXPECT_EQ(Get(Param::kSampleRate), 0.5f);
}

TEST_F(AppTest, AudioInUseFollowsTheDriversRunningState)
{
    StartOneUnit();
    Settle();
    Sim().World().Audio().ChangeRunning(Sim().World().AudioDevice(0), 1);
    Sim().Pump();
    Passes(1);
    EXPECT_EQ(Get(Param::kInUse), 1.0f);
    Clear();
    Passes(1);
    EXPECT_THAT(mUI.log, ElementsAre("idle"));   // unchanged: not set again
}

TEST_F(AppTest, EightCodesBeforeAPassHandleTheFirstSevenInOrderAndDropTheEighth)
{
    StartOneUnit();
    // Three rounds, so the ring's indices wrap around.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Settle();
        for (int code : {0, 3, 0, 3, 0, 3, 0, 3})
            App().Notify(code);
        EXPECT_EQ(App().PendingEvents(), 7);
        Passes(1);
        EXPECT_EQ(mUI.log, Concat({kHardwareRefresh, {"p45"}, kHardwareRefresh, {"p45"}, kHardwareRefresh, {"p45"},
                                   kHardwareRefresh, {"idle"}}));
    }
}

TEST_F(AppTest, UnknownCodesAreHandledAsNothing)
{
    StartOneUnit();
    Settle();
    for (int code : {1, 4, -1, 99})
        App().Notify(code);
    Passes(1);
    EXPECT_THAT(mUI.log, ElementsAre("idle"));
}

TEST_F(AppTest, ACodeQueuedWhileAnotherIsHandledJoinsTheSameDrain)
{
    StartOneUnit();
    Settle();
    bool queued = false;
    mUI.onLog = [&](const std::string& line) {
        if (line == "adat main" && !queued) {
            queued = true;
            App().Notify(3);
        }
    };
    App().Notify(0);
    Passes(1);
    EXPECT_EQ(mUI.log, Concat({kHardwareRefresh, {"p45", "idle"}}));
}

TEST_F(AppTest, PassesAfterTheExitBeganNeitherTalkToTheUnitNorDeliverIdle)
{
    StartOneUnit();
    Settle();
    App().Notify(0);
    ASSERT_TRUE(App().BeginExit());
    Clear();
    Passes(9);
    EXPECT_THAT(mUI.log, IsEmpty());
    EXPECT_THAT(Sim().Accesses(), IsEmpty());
    EXPECT_FALSE(App().BeginExit());   // a second exit does nothing
}

TEST_F(AppTest, APassEnteredFromAModalBoxInsideAPassOnlyDeliversIdle)
{
    StartOneUnit();
    Settle();
    // The unit went away while the unit manager waited for it: the eighth pass's reopen shows the notice,
    // and the notice's modal loop runs idle processing.
    Hal().Close();
    Hal().StartReconnectWait();
    Sim().Clock().Advance(CorvaneHAL::kReconnectWaitUs + 1);
    int nested = 0;
    mUI.duringModal = [&] {
        ++nested;
        App().ProcessIdle();
        App().ProcessIdle();
    };
    PassUntil(8);
    ASSERT_EQ(App().GetIdleCount(), 8u);
    ASSERT_EQ(nested, 1);
    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(mUI.messages[0].form, MessageForm::kNotice);
    EXPECT_EQ(mUI.messages[0].caption, "CorvaneControl Deck");
    EXPECT_EQ(mUI.messages[0].text, "Please switch off your Corvane Deck and turn it back on again");
    // The notice's two nested passes delivered idle events and nothing else.
    const auto message = std::find(mUI.log.begin(), mUI.log.end(), "message");
    ASSERT_NE(message, mUI.log.end());
    EXPECT_EQ(*(message + 1), "idle");
    EXPECT_EQ(*(message + 2), "idle");
    EXPECT_EQ(mUI.log.back(), "idle");
    EXPECT_EQ(*(mUI.log.end() - 2), "lost hidden");
}

TEST_F(AppTest, BeforeTheModelExistsAPassOnlyDeliversIdle)
{
    SimFixture sim(Scenario({UnitSpec(42)}));
    AppController app(mUI);
    EXPECT_FALSE(app.ProcessIdle());   // a box shown before the model exists runs idle processing
    EXPECT_THAT(mUI.log, ElementsAre("idle"));
    EXPECT_EQ(app.GetIdleCount(), 0u);
}
