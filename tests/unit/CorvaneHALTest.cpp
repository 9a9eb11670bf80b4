#include "unit/CorvaneHAL.h"

#include "platform/DeviceRegistry.h"
#include "protocol/Registers.h"

#include "SimFixture.h"
#include "model/CorvanePlugin.h"
#include "platform/DeviceRegistry.h"
#include "unit/HALHooks.h"
#include "unit/MixMatrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::sim;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class RecordingHooks : public HALHooks {
public:
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void ShowNotice(const std::string& message, const std::string& caption) override
    {
        notices.push_back(caption + ": " + message);
        if (duringNotice)
            duringNotice();
    }

    std::vector<std::string> statuses;
    std::vector<std::string> notices;
    std::function<void()> duringNotice;   // stands for the heartbeat that a modal loop runs
};

class RecordingObserver : public CorvaneHAL::Observer {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

SimScenario::Unit UnitSpec(uint16_t serial, int rate = 44100, const std::string& name = "",
                           uint32_t firmware = 0)
{
    SimScenario::Unit unit;
    unit.serial = serial;
    unit.rate = rate;
    unit.firmware = firmware;
    unit.name = name;
    return unit;
}



class CorvaneHALTest : public ::testing::Test {
protected:
    ~CorvaneHALTest() override { CorvaneHAL::Destroy(); }

    void Start(const SimScenario& scenario)
    {
        // One world at a time: a fixture restores the clock and main thread it replaced.
        CorvaneHAL::Destroy();
        mSim.reset();
        mSim = std::make_unique<SimFixture>(scenario);
        CorvaneHAL::Create();
        Hal().SetHooks(&mHooks);
        Hal().AddObserver(&mObserver);
        mSim->ClearTraces();
    }
    void StartOneUnit(int rate = 44100) { Start(Scenario({UnitSpec(42, rate, "Studio")})); }

    CorvaneHAL& Hal() { return *CorvaneHAL::Instance(); }
    SimFixture& Sim() { return *mSim; }
    SimUnit& Unit(size_t i = 0) { return mSim->Unit(i); }
    uint64_t Guid(size_t i = 0) { return mSim->World().UnitGUID(i); }
    AudioDeviceID Device(size_t i = 0) { return mSim->World().AudioDevice(i); }
    // The unit's audio device reports its unit's rate; these make it report another one, and back.
    void SetDriverRate(double hz)
    {
        mSim->World().Audio().SetRateSource(Device(), [hz] { return hz; });
    }
    void DriverFollowsUnit()
    {
        mSim->World().Audio().SetRateSource(Device(), [unit = mSim->World().Unit(0)] {
            return static_cast<double>(unit->RateHz());
        });
    }
    // Every write to the unit answers `error`, whichever transfer carries it.
    void FailWrites(IOReturn error)
    {
        for (TransferKind kind : {TransferKind::BlockWrite, TransferKind::QuadletWrite, TransferKind::AVC})
            Unit().Script(kind, error, SimUnit::kAlways);
    }
    std::vector<double> DriverRateRequests()
    {
        std::vector<double> rates;
        for (const auto& request : mSim->World().Audio().SetRateRequests())
            rates.push_back(request.second);
        return rates;
    }
    void OpenOrFail()
    {
        ASSERT_EQ(Hal().Open(Guid()), 0) << Sim().Log();
        mObserver.codes.clear();
        mHooks.statuses.clear();
        Sim().ClearTraces();
        Sim().ClearLog();
    }

    std::unique_ptr<SimFixture> mSim;
    RecordingHooks mHooks;
    RecordingObserver mObserver;
};

using CorvaneHALDeathTest = CorvaneHALTest;

TEST_F(CorvaneHALDeathTest, InstanceWithoutCreateIsAFailedAssertion)
{
    EXPECT_DEATH(CorvaneHAL::Instance(), "^CorvaneHAL:904: failed assertion `g_Instance != NULL'\n$");
}

TEST_F(CorvaneHALTest, CreateChoosesTheFirstUnitPresentAndDestroyEndsTheSingleton)
{
    CorvaneHAL::Destroy();   // nothing to destroy yet
    Start(Scenario({UnitSpec(3107), UnitSpec(2210)}));
    EXPECT_EQ(Hal().mGUID, 0x0C0A7E0100030C23u);
    EXPECT_EQ(Hal().GetDeviceCount(), 2);
    EXPECT_EQ(Hal().GetDeviceGUID(1), 0x0C0A7E01000308A2u);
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
    EXPECT_THAT(mObserver.codes, ElementsAre(0, 0, 2, 3));
    EXPECT_THAT(second.codes, ElementsAre(0));
}

TEST_F(CorvaneHALTest, OpenReadsTheUnitThenOnOpenedWritesAndReadsInOrder)
{
    StartOneUnit();
    ASSERT_EQ(Hal().Open(Guid()), 0);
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
        for (size_t at = log.find(writeOK); at != std::string::npos; at = log.find(writeOK, at + 1))
            ++lines;
        EXPECT_EQ(lines, c.writeOKLines);
        EXPECT_EQ(log.find("play & record OK so let's go for it\n") != std::string::npos, c.playRecordLine);
        EXPECT_EQ(Hal().IsOpen(), c.result == 0);
        CorvaneHAL::Destroy();
    }
}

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

TEST_F(CorvaneHALTest, NoTargetYetTakesTheDriverRateAndKicksTheUnitThere)
{
    StartOneUnit(44100);
    SetDriverRate(48000);
    EXPECT_EQ(Hal().Open(Guid()), -1);
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("R84", "W84=2"));
    EXPECT_THAT(Sim().Log(), HasSubstr("so it's going with the driver rate of 48000 Hz\n"
                                       "Kicking the unit into the target samplerate of 48000 Hz...\n"));
    EXPECT_EQ(Unit().RateCode(), 2);

    DriverFollowsUnit();
    EXPECT_EQ(Hal().Open(Guid()), 0);   // the unit is there now
    EXPECT_THAT(Sim().Log(), HasSubstr("The control panel wants to set the samplerate to 48000 Hz\n"));
    EXPECT_TRUE(DriverRateRequests().empty());
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
}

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
        EXPECT_THAT(Steps(Sim().Accesses()), Not(testing::Contains(testing::StartsWith("W84"))));
        CorvaneHAL::Destroy();
    }
}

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
    mObserver.codes.clear();

    Sim().World().ChangeUnitRate(0, 48000);
    Sim().Pump();
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
    EXPECT_EQ(Hal().GetSampleRate(), 48000);
    EXPECT_THAT(mObserver.codes, ElementsAre(0));

    Hal().Close();
    Sim().World().ChangeUnitRate(0, 44100);
    Sim().Pump();
    EXPECT_EQ(Hal().GetSampleRate(), 48000);   // closed: the rate last in use
}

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
    DeniedRegistry denied(platform::GetDeviceRegistry());
    platform::DeviceRegistry* previous = platform::SetDeviceRegistry(&denied);
    EXPECT_FALSE(Hal().OpenCurrentOrFirst());
    platform::SetDeviceRegistry(previous);
    EXPECT_THAT(mHooks.statuses, ElementsAre("No permission to open /dev/fw1"));
}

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
        mObserver.codes.clear();
    }
}

TEST_F(CorvaneHALTest, DestroyWhileOpenClosesBeforeDiscoveryEnds)
{
    StartOneUnit();
    OpenOrFail();
    EXPECT_NE(Hal().GetCurrentMixer(), nullptr);
    CorvaneHAL::Destroy();
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    CorvaneHAL::Destroy();
}

// An open that fails after it took the command layer keeps it while closed; these make sure it is
// never kept past its unit.
TEST_F(CorvaneHALTest, ChoosingAnotherUnitLetsGoOfTheOldCommandLayer)
{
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
    EXPECT_FALSE(Hal().GetFirmwareVersion(&build, &major, &minor));

    Sim().World().Unplug(0);   // deletes the first unit's command layer
    Sim().Pump();
    EXPECT_EQ(Hal().GetBCDInfo(), nullptr);
}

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

// Which coefficients an update pass wrote: mix gains go only to the current unit.
bool WroteMixGains(const std::vector<CoeffAccess>& accesses)
{
    return std::any_of(accesses.begin(), accesses.end(),
                       [](const CoeffAccess& a) { return a.write && a.id < COEFF_SOURCE_GAIN; });
}
bool WroteOutputWords(const std::vector<CoeffAccess>& accesses)
{
    return std::any_of(accesses.begin(), accesses.end(),
                       [](const CoeffAccess& a) { return a.write && a.id == COEFF_OUTPUT_CONTROL; });
}

TEST_F(CorvaneHALTest, MixersFollowTheCurrentUnitAndUpdateOnlyWhileOpen)
{
    Start(Scenario({UnitSpec(1), UnitSpec(2)}));
    CorvanePlugin plugin;
    Hal().SetPlugin(&plugin);
    MixMatrix* first = Hal().GetCurrentMixer();
    EXPECT_NE(first, nullptr);
    Hal().UpdateAllMixers();   // closed: nothing
    EXPECT_TRUE(Sim().Accesses(0).empty());
    EXPECT_TRUE(Sim().Accesses(1).empty());
    EXPECT_TRUE(Hal().IsModelXL());

    OpenOrFail();
    Sim().ClearTraces();
    Hal().UpdateAllMixers();
    EXPECT_TRUE(WroteMixGains(Sim().Accesses(0)));
    EXPECT_FALSE(WroteMixGains(Sim().Accesses(1)));
    EXPECT_TRUE(WroteOutputWords(Sim().Accesses(1)));   // every unit gets its output words

    ASSERT_TRUE(Hal().Reopen(Guid(1)));
    EXPECT_EQ(Hal().mGUID, Guid(1));
    EXPECT_NE(Hal().GetCurrentMixer(), first);
    Sim().ClearTraces();
    Hal().UpdateAllMixers();
    EXPECT_TRUE(WroteMixGains(Sim().Accesses(1)));
    EXPECT_FALSE(WroteMixGains(Sim().Accesses(0)));
}

TEST_F(CorvaneHALTest, AudioRunsOnlyWhileOpen)
{
    StartOneUnit();
    Sim().World().Audio().ChangeRunning(Device(), 1);
    Sim().Pump();
    EXPECT_FALSE(Hal().IsAudioRunning());
    OpenOrFail();
    EXPECT_TRUE(Hal().IsAudioRunning());
    Sim().World().Audio().ChangeRunning(Device(), 0);
    Sim().Pump();
    EXPECT_FALSE(Hal().IsAudioRunning());
}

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
    const Case cases[] = {{44100, 1}, {48000, 2}, {88200, 3}, {96000, 4},
                          {176400, 5}, {192000, 6}, {22050, 7}, {0, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(CorvaneHAL::RateToCode(c.hz), c.code) << c.hz;
}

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

TEST_F(CorvaneHALTest, TrackModeMonitoringDimAndMuteWriteTheirRegisters)
{
    StartOneUnit();
    OpenOrFail();
    Hal().SetTrackMode(true);
    EXPECT_TRUE(Hal().mTrackMode);
    EXPECT_TRUE(Hal().SetHardwareMonitoring(true));
    EXPECT_TRUE(Hal().GetHardwareMonitoring());
    EXPECT_TRUE(Hal().SetHardwareMonitoring(false));
    EXPECT_FALSE(Hal().GetHardwareMonitoring());
    EXPECT_TRUE(Hal().SetDim(true));
    EXPECT_TRUE(Hal().SetMute(true));
    EXPECT_TRUE(Hal().SetMute(false));
    EXPECT_THAT(Steps(Sim().Accesses()),
                ElementsAre("W111=1", "W108=0", "W118=4294967295", "R118", "W118=0", "R118", "W87=1", "W88=1",
                            "W88=0"));
    EXPECT_EQ(Unit().Saves(), 1);
}

TEST_F(CorvaneHALTest, SyncSourceWritesOnlyAChangeAndKeepsItWhenTheWriteFails)
{
    StartOneUnit();
    Unit().SetCoefficient(COEFF_CLOCK_SOURCE, 0x0300);   // internal, status 3
    OpenOrFail();
    EXPECT_TRUE(Hal().SetSyncSource(0));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetSyncSource(internal)\n already set\n"));
    EXPECT_TRUE(Sim().Accesses().empty());

    EXPECT_TRUE(Hal().SetSyncSource(2));
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("W93=2"));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetSyncSource(S/PDIF)\n "));
    EXPECT_EQ(Hal().GetSyncSource(), 2);
    EXPECT_EQ(Hal().GetSyncStatus(), 3);

    FailWrites(kIOReturnError);
    EXPECT_FALSE(Hal().SetSyncSource(5));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetSyncSource(wordclock)\n CorvaneHAL::SetValues() failed"));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetValue failed in SetSyncSource()\n"));
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_EQ(Hal().GetSyncSource(), 5);   // closed: the cached code
    EXPECT_EQ(Hal().GetSyncStatus(), -1);
    EXPECT_FALSE(Hal().SetSyncSource(0));
}

TEST_F(CorvaneHALTest, LockDependsOnRunningAndTheSourcesLockField)
{
    struct Case {
        int source;
        uint32_t status;
        bool locked;
    };
    const Case cases[] = {
        {2, 0x00000103, true},  {2, 0x00000303, false}, {2, 0x00000100, false}, {2, 0x00000203, false},
        {3, 0x00010003, true},  {3, 0x00000103, false}, {3, 0x00030003, false}, {4, 0x01000003, true},
        {4, 0x00010003, false}, {4, 0x02000003, false}, {5, 0x00000003, true},  {0, 0x00000003, true},
        {0, 0x00000001, false}, {0, 0x00000002, false}, {1, 0x00000007, true},
    };
    StartOneUnit();
    OpenOrFail();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " status 0x" << std::hex << c.status);
        ASSERT_TRUE(Hal().SetSyncSource(c.source));
        Unit().SetCoefficient(COEFF_DIGIPS, c.status);
        EXPECT_EQ(Hal().IsLocked(), c.locked);
    }
}

TEST_F(CorvaneHALTest, LockReadFailureKeepsTheLastStatusAndStaysOpen)
{
    StartOneUnit();
    OpenOrFail();   // status 0x7 from the unit
    Unit().SetCoefficient(COEFF_DIGIPS, 0);
    Unit().Script(TransferKind::QuadletRead, kIOReturnError, SimUnit::kAlways);
    EXPECT_TRUE(Hal().IsLocked());
    EXPECT_TRUE(Hal().IsOpen());
    Hal().Close();
    EXPECT_FALSE(Hal().IsLocked());
}

TEST_F(CorvaneHALTest, UnitNamesArePackedIntoFourRegisters)
{
    struct Case {
        const char* name;
        uint32_t words[4];
    };
    const Case cases[] = {
        {"AB", {0x41420000, 0, 0, 0}},
        {"\xE9", {0xE9000000, 0, 0, 0}},
        {"Studio", {0x53747564, 0x696F0000, 0, 0}},
        {"ABCDEFGHIJKLMNOPQRST", {0x41424344, 0x45464748, 0x494A4B4C, 0x4D4E4F50}},
        {"", {0, 0, 0, 0}},
    };
    StartOneUnit();
    OpenOrFail();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().ClearTraces();
        mHooks.statuses.clear();
        ASSERT_TRUE(Hal().SetUnitName(c.name));
        EXPECT_THAT(Sim().Accesses(),
                    ElementsAre(Write(94, c.words[0]), Write(95, c.words[1]), Write(96, c.words[2]),
                                Write(97, c.words[3]), Write(108, 0), Read(94, c.words[0]), Read(95, c.words[1]),
                                Read(96, c.words[2]), Read(97, c.words[3])));
        const std::string expected = std::string(c.name).substr(0, 16);
        EXPECT_THAT(mHooks.statuses, ElementsAre("\"" + expected + "\" ready"));
        char name[CorvaneHAL::kUnitNameBytes] = {};
        ASSERT_TRUE(Hal().GetUnitName(Guid(), name, sizeof name));
        EXPECT_EQ(std::string(name), expected);
    }
    Hal().Close();
    EXPECT_FALSE(Hal().SetUnitName("Closed"));
}

TEST_F(CorvaneHALTest, UnitNameIsReadFromAnyListedUnitWithoutClosing)
{
    Start(Scenario({UnitSpec(42, 44100, "Studio"), UnitSpec(65535, 44100, "Live")}));
    char name[CorvaneHAL::kDisplayNameBytes] = {};
    ASSERT_TRUE(Hal().GetUnitDisplayName(Guid(0), name, sizeof name));
    EXPECT_STREQ(name, "Studio (0042)");
    ASSERT_TRUE(Hal().GetUnitDisplayName(Guid(1), name, sizeof name));
    EXPECT_STREQ(name, "Live (65535)");
    ASSERT_TRUE(Hal().GetUnitName(Guid(1), name, CorvaneHAL::kUnitNameBytes));
    EXPECT_STREQ(name, "Live");
    EXPECT_THAT(Sim().Log(), HasSubstr(" - OK - Live\n"));

    Unit(1).SetCoefficient(COEFF_NAME, 0x41FF2500);   // 8-bit bytes and a percent sign come through as they are
    ASSERT_TRUE(Hal().GetUnitName(Guid(1), name, CorvaneHAL::kUnitNameBytes));
    EXPECT_STREQ(name, "A\xFF%");

    OpenOrFail();
    Unit().Script(TransferKind::QuadletRead, kIOReturnError, SimUnit::kAlways);
    name[0] = 'x';
    EXPECT_FALSE(Hal().GetUnitName(Guid(0), name, CorvaneHAL::kUnitNameBytes));
    EXPECT_THAT(Sim().Log(), HasSubstr(" - FAILED!\n"));
    EXPECT_TRUE(Hal().IsOpen());
    EXPECT_FALSE(Hal().GetUnitName(0x1234, name, CorvaneHAL::kUnitNameBytes));
    EXPECT_EQ(name[0], '\0');
}

TEST_F(CorvaneHALTest, FirmwareVersionComesFromTheBootBlock)
{
    Start(Scenario({UnitSpec(1, 44100, "", 0x01020304)}));
    uint32_t build = 9, major = 9, minor = 9;
    EXPECT_FALSE(Hal().GetFirmwareVersion(&build, &major, &minor));   // no command layer yet
    EXPECT_EQ(build + major + minor, 0u);
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::GetBCDInfo() mAVC == NULL, failed\n"));

    OpenOrFail();
    ASSERT_TRUE(Hal().GetFirmwareVersion(&build, &major, &minor));
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 2u);
    EXPECT_EQ(build, 772u);
    Hal().Close();
    EXPECT_FALSE(Hal().GetFirmwareVersion(&build, &major, &minor));
}

TEST_F(CorvaneHALTest, WrappersCloseOnATransferErrorAndDirectCallsDoNot)
{
    StartOneUnit();
    OpenOrFail();
    FailWrites(kIOReturnError);
    Hal().SaveToCnE();
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::SaveToCnE() failed (0xE00002BC) - but do we care?\n"));
    EXPECT_TRUE(Hal().IsOpen());

    EXPECT_FALSE(Hal().SetValue({COEFF_MIDI_THRU, 1}));
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::SetValues() failed 0xE00002BC- Closing...\n"));
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    EXPECT_FALSE(Hal().SetValue({COEFF_MIDI_THRU, 1}));   // closed
    CoeffValue pair{COEFF_PHANTOM_1_4, 0};
    EXPECT_EQ(Hal().GetValue(pair), -1);

    Unit().ClearScripts();
    OpenOrFail();
    Unit().Script(TransferKind::QuadletRead, kIOReturnTimeout, SimUnit::kAlways);
    Unit().Script(TransferKind::AVC, kIOReturnTimeout, SimUnit::kAlways);
    EXPECT_EQ(Hal().GetValue(pair), kIOReturnTimeout);
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::GetValues() failed 0xE00002D6- Closing...\n"));
    EXPECT_FALSE(Hal().IsOpen());
}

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
    EXPECT_EQ(mHooks.notices.size(), 1u);
    Sim().Advance(1'000);
    Hal().OpenCurrentOrFirst();
    EXPECT_EQ(mHooks.notices.size(), 2u);
}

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
