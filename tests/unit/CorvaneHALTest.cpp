// The unit manager's life: creation, observers, opening the unit and what its status decides, units
// leaving and coming back, and the wait for a unit that is gone.
#include "CorvaneHALFixture.h"

#include "platform/DeviceRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace hal_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using CorvaneHALDeathTest = CorvaneHALTest;

TEST_F(CorvaneHALDeathTest, InstanceWithoutCreateIsAFailedAssertion)
{
    // The pattern is anchored at both ends, so the assertion text must be all that the dying
    // process prints. The fixture creates no unit manager by itself, which is what lets this test
    // find none.
    EXPECT_DEATH(CorvaneHAL::Instance(), "^CorvaneHAL:904: failed assertion `g_Instance != NULL'\n$");
}

TEST_F(CorvaneHALTest, CreateChoosesTheFirstUnitPresentAndDestroyEndsTheSingleton)
{
    CorvaneHAL::Destroy();   // nothing to destroy yet
    Start(Scenario({UnitSpec(3107), UnitSpec(2210)}));
    // The low 16 bits are the serial number: 3107 is 0x0C23 and 2210 is 0x08A2. The first unit
    // found becomes the current one; the second is only listed.
    EXPECT_EQ(Hal().mGUID, 0x0C0A7E0100030C23u);
    EXPECT_EQ(Hal().GetDeviceCount(), 2);
    EXPECT_EQ(Hal().GetDeviceGUID(1), 0x0C0A7E01000308A2u);
    // Indexes start at 0, so 2 is past the last of two units and gives all ones.
    EXPECT_EQ(Hal().GetDeviceGUID(2), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_FALSE(Hal().IsOpen());
    // The log shows the GUID's low 32 bits: model field and serial.
    EXPECT_THAT(Sim().Log(), HasSubstr("OnDeviceAdded(199715) - it's a new device, we didn't have one before so "
                                       "we're going to try opening it\n"));
    EXPECT_THAT(Sim().Log(), HasSubstr("OnDeviceAdded(198818) - it's a new device\n"));

    CorvaneHAL* first = &Hal();
    CorvaneHAL::Create();
    EXPECT_EQ(&Hal(), first);
    EXPECT_EQ(Hal().GetDeviceCount(), 2);   // a second call starts no second discovery
}

// Adding the same observer twice must not make it hear things twice. After its removal the second
// one keeps the single code it had.
TEST_F(CorvaneHALTest, ObserversAreAddedOnceAndToldInOrder)
{
    StartOneUnit();
    RecordingObserver second;
    Hal().AddObserver(&mObserver);   // already there
    Hal().AddObserver(&second);
    Hal().NotifyObservers(CorvaneHAL::kNotifyChanged);
    EXPECT_THAT(mObserver.codes, ElementsAre(0));
    EXPECT_THAT(second.codes, ElementsAre(0));

    Hal().RemoveObserver(&second);
    ASSERT_EQ(Hal().Open(Guid()), 0);
    Hal().Close();
    Hal().Close();   // closed already: silent
    // The first 0 is the direct notification, 0 and 2 come from the open, and 3 from the first
    // Close(). The second Close() adds nothing.
    EXPECT_THAT(mObserver.codes, ElementsAre(0, 0, 2, 3));
    EXPECT_THAT(second.codes, ElementsAre(0));
}

TEST_F(CorvaneHALTest, OpenReadsTheUnitThenOnOpenedWritesAndReadsInOrder)
{
    StartOneUnit();
    ASSERT_EQ(Hal().Open(Guid()), 0);
    // The four reads come before W117=18, so the unit is told that it was opened only when rate,
    // test, clock and status have passed. No W84 appears because driver and unit agree on 44100
    // Hz.
    EXPECT_THAT(Steps(Sim().Accesses()),
                ElementsAre("R84", "R90", "R93", "R110",                 // rate, test, clock, status
                            "W117=18",                                   // opened
                            "R112", "R111", "R110", "R98", "R99", "R103",  // the unit's modes
                            "R94", "R95", "R96", "R97"));                // the name for the ready text
    EXPECT_THAT(mHooks.statuses, ElementsAre("\"Studio\" ready"));
    EXPECT_THAT(mObserver.codes, ElementsAre(0, 2));
    // Discovery chose the unit already, so the open names no new serial number.
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::Open()\nThe driver is set to 44100 Hz...\nThe unit thinks it's at 44100 Hz...\n"
                                       "And the control panel doesn't know what rate to set, so it's going with "
                                       "the driver rate of 44100 Hz\n"));
    EXPECT_THAT(Sim().Log(), HasSubstr("  CorvaneHAL::Open() : Success...  - OK - Studio\n  READY!\n "));

    Sim().ClearTraces();
    EXPECT_EQ(Hal().Open(Guid()), 0);   // open already: nothing happens
    EXPECT_TRUE(Sim().Accesses().empty());
    EXPECT_THAT(mObserver.codes, ElementsAre(0, 2));
}

TEST_F(CorvaneHALTest, OpenedReadsSetTheCachedModesAndAFailedReadCountsAsZero)
{
    StartOneUnit();
    Unit().SetCoefficient(COEFF_REDUCED_AVC_MODEL, 2);   // non-zero is reduced
    Unit().SetCoefficient(COEFF_TRACK_MODE, 2);          // only exactly 1 is tracking
    Unit().SetCoefficient(COEFF_PHANTOM_1_4, 1);
    Unit().SetCoefficient(COEFF_PHANTOM_5_8, 1);
    Unit().SetCoefficient(COEFF_AC3, 1);
    // Fails just the reads of this one coefficient. Its flag becomes false although the unit holds
    // 1, and the open goes through all the same.
    Unit().Script(TransferKind::QuadletRead, UnitRegisters::kCoeffAddressHi,
                  UnitRegisters::CoeffAddressLo(COEFF_PHANTOM_5_8), kIOReturnError, SimUnit::kAlways);
    ASSERT_EQ(Hal().Open(Guid()), 0);
    EXPECT_TRUE(Hal().mReducedAVCModel);
    EXPECT_FALSE(Hal().mTrackMode);
    EXPECT_TRUE(Hal().mPhantom1to4);
    EXPECT_FALSE(Hal().mPhantom5to8);
    EXPECT_TRUE(Hal().GetAC3Passthrough());
    EXPECT_TRUE(Hal().IsOpen());
}

// 0x8 means standalone: the unit is kicked and the open fails, even for 0xF with the other bits
// set. Otherwise 0x4 alone is enough to open. Without it 0x3 will do, both bits needed, so 0x3
// opens after one "write OK" line and 0x1 fails after two.
TEST_F(CorvaneHALTest, StatusWordDecidesTheOpen)
{
    struct Case {
        uint32_t status;
        int result;
        bool kicksStandalone;
        int writeOKLines;   // how often the "write OK" failure is logged
        bool playRecordLine;
    };
    const Case cases[] = {
        {0x8, -1, true, 0, false},   // standalone
        {0xF, -1, true, 0, false},   // standalone wins over everything else
        {0x3, 0, false, 1, true},    // running and locked stands in for write OK
        {0x1, -1, false, 2, false},  // half of running and locked is not enough
        {0x4, 0, false, 0, false},   // write OK
        {0x0, -1, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << c.status);
        StartOneUnit();
        Unit().SetCoefficient(COEFF_DIGIPS, c.status);
        EXPECT_EQ(Hal().Open(Guid()), c.result);
        const std::vector<CoeffAccess> accesses = Sim().Accesses();
        const bool kicked = std::find(accesses.begin(), accesses.end(),
                                      Write(COEFF_STANDALONE, UnitRegisters::kStandaloneGuardValue)) != accesses.end();
        EXPECT_EQ(kicked, c.kicksStandalone);
        const std::string log = Sim().Log();
        EXPECT_EQ(log.find("Appears to be in standalone mode, kicking it...\n") != std::string::npos,
                  c.kicksStandalone);
        const std::string writeOK = "  CorvaneHAL::Open() : Failed reading \"write OK\" bit: COEFF_DIGIPS = " +
                                    std::to_string(c.status) + "\n";
        int lines = 0;
        // Counts the line and doesn't just look for it, since one and two occurrences tell an open
        // saved by 0x3 from a refused one.
        for (size_t at = log.find(writeOK); at != std::string::npos; at = log.find(writeOK, at + 1))
            ++lines;
        EXPECT_EQ(lines, c.writeOKLines);
        EXPECT_EQ(log.find("play & record OK so let's go for it\n") != std::string::npos, c.playRecordLine);
        EXPECT_EQ(Hal().IsOpen(), c.result == 0);
        CorvaneHAL::Destroy();
    }
}

// A failed status read counts as status 0, so the open is refused with -1 like a status without
// the needed bits, and not with the transfer's error as for the test and clock reads.
TEST_F(CorvaneHALTest, StatusReadFailureRefusesTheOpen)
{
    StartOneUnit();
    Unit().Script(TransferKind::QuadletRead, UnitRegisters::kCoeffAddressHi,
                  UnitRegisters::CoeffAddressLo(COEFF_DIGIPS), kIOReturnError, SimUnit::kAlways);
    EXPECT_EQ(Hal().Open(Guid()), -1);
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_THAT(Sim().Log(), HasSubstr("COEFF_DIGIPS = 0\n"));
}

TEST_F(CorvaneHALTest, TestAndClockReadFailuresReturnTheirError)
{
    struct Case {
        uint32_t id;
        const char* log;
    };
    const Case cases[] = {{COEFF_TEST, "  CorvaneHAL::Open() : Failed when sending test message\n"},
                          {COEFF_CLOCK_SOURCE, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        StartOneUnit();
        Unit().Script(TransferKind::QuadletRead, UnitRegisters::kCoeffAddressHi, UnitRegisters::CoeffAddressLo(c.id),
                      kIOReturnError, SimUnit::kAlways);
        EXPECT_EQ(Hal().Open(Guid()), kIOReturnError);
        if (c.log) {
            EXPECT_THAT(Sim().Log(), HasSubstr(c.log));
        }
        EXPECT_FALSE(Hal().IsOpen());
        EXPECT_TRUE(mObserver.codes.empty());
        CorvaneHAL::Destroy();
    }
}

// With nothing to open, OpenCurrentOrFirst() shows a status and returns before it reaches Open(),
// which is why the log lacks Open()'s first line.
TEST_F(CorvaneHALTest, OpenWithoutUnitsSaysSoAndNotAllowedTouchesNothing)
{
    Start(Scenario({}));
    EXPECT_EQ(Hal().mGUID, CorvaneHAL::kNoUnitChosen);
    EXPECT_FALSE(Hal().OpenCurrentOrFirst());
    EXPECT_THAT(mHooks.statuses, ElementsAre("No units connected"));
    EXPECT_THAT(Sim().Log(), Not(HasSubstr("CorvaneHAL::Open()")));
}

// A registry that knows of a unit the user may not open.
class DeniedRegistry final : public platform::DeviceRegistry {
public:
    explicit DeniedRegistry(platform::DeviceRegistry& inner) : mInner(inner) {}
    std::unique_ptr<platform::MatchingNotification> AddMatchingNotification(const platform::RegistryMatch& match,
                                                                            MatchingCallback callback) override
    {
        return mInner.AddMatchingNotification(match, std::move(callback));
    }
    std::unique_ptr<platform::InterestNotification> AddInterestNotification(platform::RegistryEntry entry,
                                                                            InterestCallback callback) override
    {
        return mInner.AddInterestNotification(entry, std::move(callback));
    }
    platform::RegistryEntry GetParent(platform::RegistryEntry entry) override { return mInner.GetParent(entry); }
    bool GetNumberProperty(platform::RegistryEntry entry, std::string_view key, int64_t* value) override
    {
        return mInner.GetNumberProperty(entry, key, value);
    }
    std::string AccessProblem() const override { return "No permission to open /dev/fw1"; }

private:
    platform::DeviceRegistry& mInner;
};

TEST_F(CorvaneHALTest, AUnitTheUserMayNotOpenIsNamedInsteadOfNoUnits)
{
    Start(Scenario({}));
    // Put in place after Start(), so discovery ran on the fixture's registry and found no unit.
    // The previous registry has to be back before this one goes out of scope, as the process would
    // otherwise hold a dangling pointer.
    DeniedRegistry denied(platform::GetDeviceRegistry());
    platform::DeviceRegistry* previous = platform::SetDeviceRegistry(&denied);
    EXPECT_FALSE(Hal().OpenCurrentOrFirst());
    platform::SetDeviceRegistry(previous);
    EXPECT_THAT(mHooks.statuses, ElementsAre("No permission to open /dev/fw1"));
}

// The removal closes the unit and drops its mixer and command layer but keeps the chosen GUID, by
// which the returning unit is recognised as the current one. Until then Open() answers -2 and
// OpenCurrentOrFirst() doesn't even get to the open.
TEST_F(CorvaneHALTest, RemovalClosesAndForbidsOpeningUntilTheUnitIsBack)
{
    StartOneUnit();
    OpenOrFail();
    Sim().World().Unplug(0);
    Sim().Pump();
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_THAT(mHooks.statuses, ElementsAre("Unit disconnected"));
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    EXPECT_EQ(Hal().mGUID, Guid());   // still chosen
    EXPECT_EQ(Hal().GetCurrentMixer(), nullptr);
    EXPECT_EQ(Hal().GetBCDInfo(), nullptr);

    Sim().ClearLog();
    EXPECT_EQ(Hal().Open(Guid()), -2);
    EXPECT_FALSE(Hal().OpenCurrentOrFirst());
    EXPECT_THAT(Sim().Log(), Not(HasSubstr("CorvaneHAL::Open()")));

    Sim().World().Replug(0);
    Sim().Pump();
    EXPECT_THAT(Sim().Log(), HasSubstr("it's the current device, going to try opening it\n"));
    EXPECT_TRUE(Hal().OpenCurrentOrFirst());
    EXPECT_NE(Hal().GetCurrentMixer(), nullptr);
    EXPECT_THAT(mObserver.codes, ElementsAre(3, 0, 2));
}

// The same unit gets a new registry entry, announced before or after the old one goes. In either
// order the unit closes once, the old command layer is let go, and a later open gets a new one;
// SetDim() shows that writes reach the unit through it.
TEST_F(CorvaneHALTest, RecordReplacedUnderANewEntryClosesAndReopensCleanly)
{
    for (bool newFirst : {true, false}) {
        SCOPED_TRACE(newFirst ? "new entry first" : "old entry gone first");
        StartOneUnit();
        OpenOrFail();
        Sim().World().Republish(0, newFirst);
        Sim().Pump();
        EXPECT_FALSE(Hal().IsOpen());
        EXPECT_THAT(mObserver.codes, ElementsAre(3));
        EXPECT_EQ(Hal().GetBCDInfo(), nullptr);   // the old command layer is gone
        EXPECT_TRUE(Hal().OpenCurrentOrFirst());
        EXPECT_NE(Hal().GetBCDInfo(), nullptr);
        EXPECT_TRUE(Hal().SetDim(true));
        CorvaneHAL::Destroy();
        // Cleared after Destroy(), which closes the open unit and so sends another 3.
        mObserver.codes.clear();
    }
}

TEST_F(CorvaneHALTest, DestroyWhileOpenClosesBeforeDiscoveryEnds)
{
    StartOneUnit();
    OpenOrFail();
    EXPECT_NE(Hal().GetCurrentMixer(), nullptr);
    CorvaneHAL::Destroy();
    // Ending the manager closes the open unit as Close() would, and the observers hear it once.
    // The second Destroy() finds nothing to end.
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    CorvaneHAL::Destroy();
}

// An open that fails after it took the command layer keeps it while closed; these make sure it is
// never kept past its unit.
TEST_F(CorvaneHALTest, ChoosingAnotherUnitLetsGoOfTheOldCommandLayer)
{
    // Different firmware versions tell the two command layers apart: major 1 can only come from
    // the first unit.
    Start(Scenario({UnitSpec(1, 44100, "", 0x01000001), UnitSpec(2, 44100, "", 0x02000002)}));
    Unit(0).SetCoefficient(COEFF_DIGIPS, 0);
    ASSERT_EQ(Hal().Open(Guid(0)), -1);
    uint32_t build = 0, major = 0, minor = 0;
    ASSERT_TRUE(Hal().GetFirmwareVersion(&build, &major, &minor));
    EXPECT_EQ(major, 1u);

    // The second unit's audio device is missing, so its open stops before it takes a command layer.
    Sim().World().Audio().RemoveDevice(Device(1));
    Sim().Pump();
    EXPECT_EQ(Hal().Open(Guid(1)), -1);
    EXPECT_THAT(Sim().Log(), HasSubstr("  mAudioDriver->Open() failed\n"));
    EXPECT_EQ(Hal().mGUID, Guid(1));
    // Had the first unit's command layer been kept, this would succeed and report version 1 for
    // the second unit.
    EXPECT_FALSE(Hal().GetFirmwareVersion(&build, &major, &minor));

    Sim().World().Unplug(0);   // deletes the first unit's command layer
    Sim().Pump();
    EXPECT_EQ(Hal().GetBCDInfo(), nullptr);
}

// Removal has two things to undo, and here only one applies: the unit was not open, so no 3 is
// sent, but the kept command layer must still go with its unit.
TEST_F(CorvaneHALTest, RemovalForgetsTheCommandLayerOfAFailedOpen)
{
    StartOneUnit();
    Unit().SetCoefficient(COEFF_DIGIPS, 0);
    ASSERT_EQ(Hal().Open(Guid()), -1);
    EXPECT_NE(Hal().GetBCDInfo(), nullptr);   // kept while closed
    Sim().World().Unplug(0);
    Sim().Pump();
    EXPECT_TRUE(mObserver.codes.empty());   // it was not open
    EXPECT_EQ(Hal().GetBCDInfo(), nullptr);
}

// The mode change starts the wait. An attempt to open shows the notice once kReconnectWaitUs has
// passed, so the test moves the clock and then tries to open. One millisecond short of the time
// there is no notice yet.
TEST_F(CorvaneHALTest, ReconnectionNoticeComesEvery40SecondsAndNeverTwiceAtOnce)
{
    StartOneUnit();
    OpenOrFail();
    Hal().SetReducedAVCModel(true);
    Sim().World().Unplug(0);   // the unit never comes back
    Sim().Pump();
    const std::string notice = "CorvaneControl Deck: Please switch off your Corvane Deck and turn it back on again";

    Sim().Advance(CorvaneHAL::kReconnectWaitUs - 1'000);
    EXPECT_EQ(Hal().Open(Guid()), -2);
    EXPECT_TRUE(mHooks.notices.empty());

    int reentered = 0;
    // Runs while the notice is up. Open() is tried at once and OpenCurrentOrFirst() after two more
    // waiting times; neither may bring up a second notice.
    mHooks.duringNotice = [&] {
        ++reentered;
        // The heartbeat inside the modal loop, long after the next notice would be due.
        EXPECT_EQ(Hal().Open(Guid()), -2);
        Sim().Advance(2 * CorvaneHAL::kReconnectWaitUs);
        EXPECT_FALSE(Hal().OpenCurrentOrFirst());
    };
    Sim().Advance(1'000);
    EXPECT_EQ(Hal().Open(Guid()), -2);   // still not allowed, but the overdue notice shows
    EXPECT_THAT(mHooks.notices, ElementsAre(notice));
    EXPECT_EQ(reentered, 1);

    mHooks.duringNotice = nullptr;
    Sim().Advance(CorvaneHAL::kReconnectWaitUs - 1'000);   // counted from the dismissal
    Hal().OpenCurrentOrFirst();
    // The two waiting times spent inside the notice don't count, so a millisecond before the full
    // wait there is still just the first notice.
    EXPECT_EQ(mHooks.notices.size(), 1u);
    Sim().Advance(1'000);
    Hal().OpenCurrentOrFirst();
    EXPECT_EQ(mHooks.notices.size(), 2u);
}

// The reopened unit is closed again and left for two waiting times. If the successful open hadn't
// ended the wait, the next attempt would show the notice.
TEST_F(CorvaneHALTest, SuccessfulOpenEndsTheWaitForTheUnit)
{
    StartOneUnit();
    OpenOrFail();
    Hal().SetReducedAVCModel(true);
    Sim().Advance(SimUnit::kDefaultRestartUs);
    ASSERT_TRUE(Hal().OpenCurrentOrFirst());
    Hal().Close();
    Sim().Advance(CorvaneHAL::kReconnectWaitUs * 2);
    EXPECT_EQ(Hal().Open(Guid()), 0);
    EXPECT_TRUE(mHooks.notices.empty());
}

} // namespace
