// The sample rate: the target the unit manager keeps, the driver's rate, changes within and across
// rate bands, and the modes whose change restarts the unit.
#include "CorvaneHALFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace hal_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// With no target kept, the driver's 48000 Hz wins over the unit's 44100 Hz. The open writes the
// unit's rate code and gives up with -1; the caller has to open again once the unit has moved.
TEST_F(CorvaneHALTest, NoTargetYetTakesTheDriverRateAndKicksTheUnitThere)
{
    StartOneUnit(44100);
    SetDriverRate(48000);
    EXPECT_EQ(Hal().Open(Guid()), -1);
    // R and W stand for a read and a write of the numbered coefficient, in order. Nothing after
    // W84=2 means that the open stops before it reads the test, clock and status registers.
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("R84", "W84=2"));
    EXPECT_THAT(Sim().Log(), HasSubstr("so it's going with the driver rate of 48000 Hz\n"
                                       "Kicking the unit into the target samplerate of 48000 Hz...\n"));
    EXPECT_EQ(Unit().RateCode(), 2);

    DriverFollowsUnit();
    EXPECT_EQ(Hal().Open(Guid()), 0);   // the unit is there now
    EXPECT_THAT(Sim().Log(), HasSubstr("The control panel wants to set the samplerate to 48000 Hz\n"));
    // The first open left 48000 Hz as the target, and driver and unit are both there, so the
    // driver is asked for nothing.
    EXPECT_TRUE(DriverRateRequests().empty());
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
}

// The order of the fallbacks: a driver rate of 0 counts as unknown, so the unit's rate is next,
// and 44100 Hz is last. Code 4 gives 96000 Hz; code 9 gives no rate and ends at 44100 Hz.
TEST_F(CorvaneHALTest, TargetFallsBackToTheUnitRateThenTo44100)
{
    struct Case {
        const char* name;
        uint32_t unitCode;   // 9 is no rate at all: as if the read had failed
        int target;
        const char* log;
    };
    const Case cases[] = {
        {"unit rate", 4, 96000,
         "The control panel and driver don't know what rate to set, so we'll use the unit rate of 96000 Hz\n"},
        {"nobody knows", 9, 44100,
         "AVC is not working, so can't tell what rate the unit thinks it's at...\n"
         "Nobody seems to know what rate to use, so we'll default to 44100 Hz.  Oh dear.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOneUnit(44100);
        SetDriverRate(0);
        Unit().SetCoefficient(COEFF_SAMPLE_RATE, c.unitCode);
        EXPECT_EQ(Hal().Open(Guid()), 0) << Sim().Log();
        DriverFollowsUnit();
        EXPECT_THAT(Sim().Log(), HasSubstr(c.log));
        EXPECT_THAT(Sim().Log(), HasSubstr("  CorvaneHAL::Open() : mAudioDriver->SetSampleRate(" +
                                           std::to_string(c.target) + "):  SUCCEEDED!\n"));
        EXPECT_THAT(DriverRateRequests(), ElementsAre(c.target));
        EXPECT_EQ(Hal().GetSampleRate(), c.target);
        // A target that didn't come from the driver is put on the driver; the unit gets no rate
        // write.
        EXPECT_THAT(Steps(Sim().Accesses()), Not(testing::Contains(testing::StartsWith("W84"))));
        // Drops the target kept by this case, which would otherwise come before the fallbacks in
        // the next one.
        CorvaneHAL::Destroy();
    }
}

// The target of 44100 Hz comes from the first, good open. When the driver then runs at 48000 Hz
// and refuses to change, each open fails with -1 but keeps the target, so the next one asks again.
TEST_F(CorvaneHALTest, DriverRefusingTheTargetRevertsToTheUnitRateAndIsAskedAgain)
{
    StartOneUnit(44100);
    ASSERT_EQ(Hal().Open(Guid()), 0);   // target 44100
    Hal().Close();
    SetDriverRate(48000);
    Sim().World().Audio().FailSetRate(Device(), kAudioErrorUnsupportedFormat);
    Sim().ClearLog();

    EXPECT_EQ(Hal().Open(Guid()), -1);
    EXPECT_THAT(Sim().Log(), HasSubstr("  CorvaneHAL::Open() : mAudioDriver->SetSampleRate(44100):  failed\n"
                                       "reverting to rate: 44100\n"));
    EXPECT_EQ(Hal().Open(Guid()), -1);
    EXPECT_THAT(DriverRateRequests(), ElementsAre(44100, 44100));

    Sim().World().Audio().FailSetRate(Device(), kAudioStatusOK);
    DriverFollowsUnit();
    EXPECT_EQ(Hal().Open(Guid()), 0);
    EXPECT_THAT(DriverRateRequests(), ElementsAre(44100, 44100));   // the driver came along by itself
    EXPECT_EQ(Hal().GetSampleRate(), 44100);
}

TEST_F(CorvaneHALTest, GetSampleRateFollowsTheDriverAndTellsOnce)
{
    StartOneUnit(44100);
    OpenOrFail();
    EXPECT_EQ(Hal().GetSampleRate(), 44100);   // first reading while open
    // The first reading may itself have told the observers; only what the change causes is wanted.
    mObserver.codes.clear();

    Sim().World().ChangeUnitRate(0, 48000);
    Sim().Pump();
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
    // Two readings, one code: the first finds 48000 Hz in place of the remembered 44100 Hz and
    // tells the observers, the second finds no difference.
    EXPECT_THAT(mObserver.codes, ElementsAre(0));

    Hal().Close();
    Sim().World().ChangeUnitRate(0, 44100);
    Sim().Pump();
    EXPECT_EQ(Hal().GetSampleRate(), 48000);   // closed: the rate last in use
}

// 44100 and 48000 Hz share band 1, so the unit takes the new code without a restart.
// SetSampleRate() still closes it, and the caller opens again to go on at the new rate.
TEST_F(CorvaneHALTest, SampleRateInsideTheBandClosesAndTheNextOpenMovesTheDriver)
{
    StartOneUnit(44100);
    OpenOrFail();
    ASSERT_EQ(Hal().GetSampleRate(), 44100);
    mObserver.codes.clear();

    EXPECT_TRUE(Hal().SetSampleRate(48000));
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("W84=2", "W108=0"));
    EXPECT_THAT(mHooks.statuses, ElementsAre("Setting sample rate to 48000 Hz, please wait..."));
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    EXPECT_THAT(Sim().Log(), HasSubstr("SampleRateChangeWouldSwitchBands() - cur: 1 new: 1\n"));
    EXPECT_THAT(Sim().Log(), Not(HasSubstr("Switching AVC models")));
    EXPECT_EQ(Unit().Restarts(), 0);

    EXPECT_TRUE(Hal().OpenCurrentOrFirst());
    EXPECT_TRUE(DriverRateRequests().empty());   // the driver followed the unit
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
    EXPECT_EQ(Unit().RateCode(), 2);

    Sim().ClearTraces();
    EXPECT_TRUE(Hal().SetSampleRate(48000));   // already there: nothing sent, still open
    EXPECT_TRUE(Sim().Accesses().empty());
    EXPECT_TRUE(Hal().IsOpen());
    Hal().Close();
    EXPECT_FALSE(Hal().SetSampleRate(44100));
}

// Going from band 1 to band 2 restarts the unit. Open() answers -2 right after the change, and
// even when the new entry has been found an open fails until the restart time has passed.
TEST_F(CorvaneHALTest, SampleRateAcrossBandsWaitsForTheUnitToComeBack)
{
    StartOneUnit(44100);
    OpenOrFail();
    ASSERT_EQ(Hal().GetSampleRate(), 44100);

    EXPECT_TRUE(Hal().SetSampleRate(96000));
    EXPECT_THAT(Sim().Log(), HasSubstr("SampleRateChangeWouldSwitchBands() - cur: 1 new: 2\nSwitching AVC models...\n"));
    EXPECT_EQ(Unit().Restarts(), 1);
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_EQ(Hal().Open(Guid()), -2);

    Sim().Pump();   // the old entry goes, the new one comes
    EXPECT_FALSE(Hal().OpenCurrentOrFirst());   // still restarting
    Sim().Advance(SimUnit::kDefaultRestartUs);
    EXPECT_TRUE(Hal().OpenCurrentOrFirst()) << Sim().Log();
    EXPECT_EQ(Hal().GetSampleRate(), 96000);
    EXPECT_EQ(Unit().RateCode(), 4);
    EXPECT_TRUE(mHooks.notices.empty());
}

// A changed bus generation is logged by name and the other error by its number, but both close the
// unit and make SetSampleRate() return false.
TEST_F(CorvaneHALTest, SampleRateWriteFailureClosesWithTheErrorLogged)
{
    struct Case {
        IOReturn error;
        const char* log;
    };
    const Case cases[] = {
        {kIOReturnBusGeneration, "mAVC->SetValue failed in SetSampleRate(48000), VHPD_STATUS_INVALID_GEN_COUNT\n"},
        {kIOReturnError, "mAVC->SetValue failed in SetSampleRate(48000), error 0xE00002BC - Closing...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        StartOneUnit();
        OpenOrFail();
        FailWrites(c.error);
        EXPECT_FALSE(Hal().SetSampleRate(48000));
        EXPECT_THAT(Sim().Log(), HasSubstr(c.log));
        EXPECT_FALSE(Hal().IsOpen());
        EXPECT_EQ(Unit().Saves(), 0);
        CorvaneHAL::Destroy();
    }
}

TEST_F(CorvaneHALTest, BandOfTheRateInUseAgainstTheBandOfTheCode)
{
    StartOneUnit(44100);
    // Nothing known yet: rate 0 lies in band 4, as code 7 does.
    EXPECT_FALSE(Hal().SampleRateChangeWouldSwitchBands(7));
    EXPECT_TRUE(Hal().SampleRateChangeWouldSwitchBands(1));
    OpenOrFail();
    ASSERT_EQ(Hal().GetSampleRate(), 44100);
    struct Case {
        int code;
        bool switches;
    };
    // Measured from 44100 Hz in band 1: codes 1 and 2 stay inside it, the rest leave it. Code 7
    // was no switch above only because the rate was still unknown.
    const Case cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Hal().SampleRateChangeWouldSwitchBands(c.code), c.switches) << c.code;
}

TEST_F(CorvaneHALTest, RateCodes)
{
    struct Case {
        int hz;
        int code;
    };
    // Rates outside the six known ones, 0 included, give code 7.
    const Case cases[] = {{44100, 1}, {48000, 2}, {88200, 3}, {96000, 4},
                          {176400, 5}, {192000, 6}, {22050, 7}, {0, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(CorvaneHAL::RateToCode(c.hz), c.code) << c.hz;
}

// The mode is written, the unit closed and one open tried in the same call. That open gets as far
// as the test read (R90) and fails there, so the unit stays closed until the caller opens it after
// the restart.
TEST_F(CorvaneHALTest, AC3PassthroughClosesWaitsAndTriesToReopenAtOnce)
{
    StartOneUnit();
    OpenOrFail();
    Hal().SetAC3Passthrough(true);
    EXPECT_THAT(mHooks.statuses, ElementsAre("Enabling  AC3 passthrough, please wait..."));
    EXPECT_THAT(Sim().Log(), HasSubstr("Enabling  AC3 passthrough, please wait... OK\n"));
    // The reopen at once meets the restarting unit.
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("W103=1", "R84", "R90"));
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    EXPECT_TRUE(Hal().GetAC3Passthrough());
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_THAT(Sim().Log(), HasSubstr("+ CorvaneHAL::Close()\nCorvaneHAL::Open()\n"));

    Sim().Advance(SimUnit::kDefaultRestartUs);
    EXPECT_TRUE(Hal().OpenCurrentOrFirst()) << Sim().Log();
    EXPECT_TRUE(Hal().GetAC3Passthrough());

    mHooks.statuses.clear();
    Hal().SetAC3Passthrough(true);   // unchanged: nothing
    EXPECT_TRUE(mHooks.statuses.empty());
    Hal().SetAC3Passthrough(false);
    EXPECT_THAT(mHooks.statuses, ElementsAre("Disabling  AC3 passthrough, please wait..."));
}

// Unlike the AC3 change, no open is tried here: the trace holds the one write, and Open() answers
// -2 until discovery has seen the unit return.
TEST_F(CorvaneHALTest, ReducedAVCModelClosesAndWaitsForDiscovery)
{
    StartOneUnit();
    OpenOrFail();
    Hal().SetReducedAVCModel(true);
    EXPECT_THAT(mHooks.statuses, ElementsAre("Disabling  ADAT inputs, please wait..."));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetReducedAVCModel(true) ok\n"));
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("W112=1"));
    EXPECT_TRUE(Hal().mReducedAVCModel);
    EXPECT_EQ(Hal().Open(Guid()), -2);

    Sim().Advance(SimUnit::kDefaultRestartUs);
    EXPECT_TRUE(Hal().OpenCurrentOrFirst()) << Sim().Log();
    EXPECT_TRUE(Hal().mReducedAVCModel);   // read back from the unit

    mHooks.statuses.clear();
    Hal().SetReducedAVCModel(false);
    EXPECT_THAT(mHooks.statuses, ElementsAre("Enabling  ADAT inputs, please wait..."));
    EXPECT_FALSE(Hal().mReducedAVCModel);
}

// The cached flag moves only when the write succeeds. A failed write closes the unit but starts no
// wait for a restart, so the next Open() gives 0 and not -2.
TEST_F(CorvaneHALTest, ModeChangeThatFailsKeepsTheCachedMode)
{
    StartOneUnit();
    OpenOrFail();
    FailWrites(kIOReturnError);
    Hal().SetReducedAVCModel(true);
    EXPECT_FALSE(Hal().mReducedAVCModel);
    EXPECT_THAT(Sim().Log(), HasSubstr("SetReducedAVCModel(true) CorvaneHAL::SetValues() failed 0xE00002BC- Closing...\n"
                                       "+ CorvaneHAL::Close()\nFAILED!\n"));
    Unit().ClearScripts();
    ASSERT_EQ(Hal().Open(Guid()), 0);   // the wrapper closed, but opening is still allowed
    FailWrites(kIOReturnError);
    Hal().SetTrackMode(true);
    EXPECT_FALSE(Hal().mTrackMode);
    EXPECT_FALSE(Hal().IsOpen());
}

} // namespace
