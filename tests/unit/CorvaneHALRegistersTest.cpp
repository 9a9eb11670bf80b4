// The unit's registers as the unit manager drives them: mixers and audio while open, the standalone
// modes, sync and lock, names, the firmware version, and how transfer errors close the unit.
#include "CorvaneHALFixture.h"

#include "model/CorvanePlugin.h"
#include "protocol/Registers.h"
#include "unit/MixMatrix.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace hal_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Which coefficients an update pass wrote: mix gains go only to the current unit.
bool WroteMixGains(const std::vector<CoeffAccess>& accesses)
{
    // Ids below COEFF_SOURCE_GAIN count as mix gains; reads don't count, and an empty trace gives
    // false.
    return std::any_of(accesses.begin(), accesses.end(),
                       [](const CoeffAccess& a) { return a.write && a.id < COEFF_SOURCE_GAIN; });
}
bool WroteOutputWords(const std::vector<CoeffAccess>& accesses)
{
    return std::any_of(accesses.begin(), accesses.end(),
                       [](const CoeffAccess& a) { return a.write && a.id == COEFF_OUTPUT_CONTROL; });
}

// Each unit has its own mixer, and the current one is there before any open. An update then sends
// mix gains to the open unit alone but output words to the other unit as well; after Reopen() on
// the second unit the mix gains go there instead.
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

// Both must hold: the device runs and the unit is open. The device starts running before the open,
// and the open alone makes the answer true, without a further event.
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
    // W108=0 after W111=1 is the save, which in this list the track mode alone causes. Monitoring
    // is written as all 32 bits set or clear, 4294967295 being 0xFFFFFFFF, and each R118 is
    // GetHardwareMonitoring() asking the unit.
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
    // The low byte of 0x0300 is already source 0, so nothing is written and the call still
    // succeeds.
    EXPECT_TRUE(Hal().SetSyncSource(0));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetSyncSource(internal)\n already set\n"));
    EXPECT_TRUE(Sim().Accesses().empty());

    EXPECT_TRUE(Hal().SetSyncSource(2));
    EXPECT_THAT(Steps(Sim().Accesses()), ElementsAre("W93=2"));
    EXPECT_THAT(Sim().Log(), HasSubstr("SetSyncSource(S/PDIF)\n "));
    EXPECT_EQ(Hal().GetSyncSource(), 2);
    EXPECT_EQ(Hal().GetSyncStatus(), 3);

    FailWrites(kIOReturnError);
    // The new code is kept even though its write failed and closed the unit, so GetSyncSource()
    // answers 5 below while the status, with no unit open, is -1.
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
    // The two lowest bits must both be set: 0x1 and 0x2 alone are not locked, while 0x7 is.
    // Sources 2, 3 and 4 also need a 1 in their own byte of the status, the second, third and
    // fourth from the bottom. So 0x00010003 is locked for source 3 but not for source 4, whose
    // byte is 0. Sources 0, 1 and 5 have no such byte.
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
    // Had this 0 been read, the answer would be false; the true below comes from the status kept
    // since the open. A failed read here doesn't close the unit, but closing it ends the lock
    // whatever was kept.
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
    // Four characters go into each word, the first one in the top byte, with zeros after the end.
    // "Studio" gives 53 74 75 64, then 69 6F 00 00. The byte E9 must not spread its sign into the
    // word, and of twenty letters the last four are cut off.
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
        // The four words are written, then saved, then read back: the ready text shows what the
        // unit holds rather than what was passed in.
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
    // The serial number is filled up to four digits, while 65535 keeps its five.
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
    // Makes sure that the empty name at the end was written by a failing call and was not there
    // before.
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
    // 0x01020304 splits into major 0x01, minor 0x02 and a 16-bit build of 0x0304, which is 3 * 256
    // + 4 = 772.
    EXPECT_EQ(build, 772u);
    Hal().Close();
    EXPECT_FALSE(Hal().GetFirmwareVersion(&build, &major, &minor));
}

TEST_F(CorvaneHALTest, WrappersCloseOnATransferErrorAndDirectCallsDoNot)
{
    StartOneUnit();
    OpenOrFail();
    FailWrites(kIOReturnError);
    // The save is a direct call: its error is logged and the unit stays open. SetValue() and
    // GetValue() go through the wrappers, which close the unit on an error.
    Hal().SaveToCnE();
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::SaveToCnE() failed (0xE00002BC) - but do we care?\n"));
    EXPECT_TRUE(Hal().IsOpen());

    EXPECT_FALSE(Hal().SetValue({COEFF_MIDI_THRU, 1}));
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::SetValues() failed 0xE00002BC- Closing...\n"));
    EXPECT_FALSE(Hal().IsOpen());
    EXPECT_THAT(mObserver.codes, ElementsAre(3));
    EXPECT_FALSE(Hal().SetValue({COEFF_MIDI_THRU, 1}));   // closed
    CoeffValue pair{COEFF_PHANTOM_1_4, 0};
    // Closed, the answer is a plain -1; the open unit below returns the transfer's own error code.
    EXPECT_EQ(Hal().GetValue(pair), -1);

    Unit().ClearScripts();
    OpenOrFail();
    Unit().Script(TransferKind::QuadletRead, kIOReturnTimeout, SimUnit::kAlways);
    Unit().Script(TransferKind::AVC, kIOReturnTimeout, SimUnit::kAlways);
    EXPECT_EQ(Hal().GetValue(pair), kIOReturnTimeout);
    EXPECT_THAT(Sim().Log(), HasSubstr("CorvaneHAL::GetValues() failed 0xE00002D6- Closing...\n"));
    EXPECT_FALSE(Hal().IsOpen());
}

} // namespace
