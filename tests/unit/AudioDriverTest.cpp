/*
 * Checks how AudioDriver keeps its list of audio devices, finds the unit's device by the decimal
 * GUID in its UID, and reads and sets sample rates. Each test fills a simulated audio system,
 * makes a driver over it, then changes devices or scripts failures and looks at the driver's
 * records and current index. Changes reach the driver through listeners on a notification thread,
 * so tests call Flush before they rely on them. A driver must be destroyed while the audio system
 * it was made over still exists. The last two tests change devices from a second thread while
 * drivers are used or destroyed.
 */
#include "unit/AudioDriver.h"

#include "protocol/Registers.h"
#include "sim/SimAudio.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

using namespace platform;
using platform::sim::SimAudio;

namespace {

// The unit of these tests: GUID 0x0A1B2C0100030C23, written in decimal by hand.
constexpr uint64_t kUnitGUID = 0x0A1B2C0100030C23;
constexpr const char* kUnitDecimal = "728224147557256227";

// Installs its own simulated audio system for the length of a test and puts the previous one back.
// Drivers are locals of the test bodies, so they are gone before the destructor runs.
class AudioDriverTest : public ::testing::Test {
protected:
    AudioDriverTest() : mPrevious(SetAudioDevices(&mAudio)) {}
    ~AudioDriverTest() override { SetAudioDevices(mPrevious); }

    AudioDeviceID Add(const std::string& name, const std::string& uid, double rate = 44100.0)
    {
        SimAudio::DeviceSpec spec;
        spec.name = name;
        spec.uid = uid;
        spec.rate = rate;
        const AudioDeviceID device = mAudio.AddDevice(spec);
        // A driver made next must not get this change as well.
        mAudio.Flush();
        return device;
    }

    // Declared before mPrevious, so it is fully built by the time that member's initializer
    // installs it.
    SimAudio mAudio;
    AudioDevices* mPrevious;
};

TEST_F(AudioDriverTest, OpenMatchesTheGUIDAnywhereInTheUIDAndTheFirstMatchWins)
{
    struct Case {
        const char* name;
        std::vector<std::string> uids;
        bool opened;
        int32_t current;
    };
    const std::string unit = kUnitDecimal;
    // The index counts devices in the order added. In the second row the unit's digits sit inside
    // a longer run at index 0, which wins over the exact UID at index 1. The cut UID lacks the
    // final 7 and does not match.
    const Case cases[] = {
        {"exact", {"BuiltInOutput", "fw:" + unit}, true, 1},
        {"inside a longer run of digits", {"99" + unit + "00", "fw:" + unit}, true, 0},
        {"first of two", {"a" + unit, "b" + unit, "c"}, true, 0},
        // A failed open keeps what the rescan made current: the last device.
        {"digits cut short", {"fw:72822414755725622", "x"}, false, 1},
        {"hexadecimal is not decimal", {"fw:0A1B2C0100030C23"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimAudio audio;
        SetAudioDevices(&audio);
        for (const std::string& uid : c.uids) {
            SimAudio::DeviceSpec spec;
            spec.name = "dev";
            spec.uid = uid;
            audio.AddDevice(spec);
        }
        audio.Flush();
        {
            // The inner scope ends the driver before another audio system is installed and before
            // the local one goes away.
            AudioDriver driver;
            EXPECT_EQ(driver.Open(kUnitGUID), c.opened);
            EXPECT_EQ(driver.CurrentIndex(), c.current);
        }
        SetAudioDevices(&mAudio);
    }
}

TEST_F(AudioDriverTest, NegativeGUIDsAreWrittenSigned)
{
    Add("unit", "fw:-1145273297428873215");
    AudioDriver driver;
    // The top bit is set, so the GUID reads as a negative 64-bit number. Without that bit the next
    // GUID is 8078098739425902593, whose digits the UID does not hold.
    EXPECT_TRUE(driver.Open(0xF01B2C0100030001));
    EXPECT_FALSE(driver.Open(0x701B2C0100030001));
}

TEST_F(AudioDriverTest, AFailedOpenKeepsTheCurrentDevice)
{
    Add("other", "BuiltInOutput");
    Add("unit", std::string("fw:") + kUnitDecimal);
    Add("last", "usb:1");
    AudioDriver driver;
    EXPECT_EQ(driver.CurrentIndex(), 2);   // a rescan leaves the last device current
    ASSERT_TRUE(driver.Open(kUnitGUID));
    // One more than the unit's GUID ends in 8 instead of 7, so no UID matches and index 1 stays
    // current.
    EXPECT_FALSE(driver.Open(kUnitGUID + 1));
    EXPECT_EQ(driver.CurrentIndex(), 1);
}

TEST_F(AudioDriverTest, RatesAreTruncatedTowardZero)
{
    struct Case {
        double nominal;
        int expected;
    };
    const Case cases[] = {{44100.9, 44100}, {47999.99, 47999}, {96000.0, 96000}, {0.4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nominal);
        SimAudio audio;
        SetAudioDevices(&audio);
        SimAudio::DeviceSpec spec{"unit", std::string("fw:") + kUnitDecimal, c.nominal, {}, 0};
        audio.AddDevice(spec);
        audio.Flush();
        {
            AudioDriver driver;
            ASSERT_TRUE(driver.Open(kUnitGUID));
            EXPECT_EQ(driver.GetSampleRate(), c.expected);
        }
        SetAudioDevices(&mAudio);
    }
}

TEST_F(AudioDriverTest, RatesThatDoNotFitLeaveTheRecordAsItWas)
{
    const AudioDeviceID device = Add("unit", std::string("fw:") + kUnitDecimal, 48000.0);
    AudioDriver driver;
    ASSERT_TRUE(driver.Open(kUnitGUID));
    // Two values outside the range of int and one that is no number: converting any of them to int
    // would be undefined, so the record must keep 48000.
    for (double bad : {1e12, -1e12, std::nan("")}) {
        mAudio.ChangeRate(device, bad);
        mAudio.Flush();
        EXPECT_EQ(driver.GetSampleRate(), 48000);
    }
}

TEST_F(AudioDriverTest, SetSampleRateAsksEveryDeviceAndTheFirstFailureDecides)
{
    struct Case {
        const char* name;
        AudioStatus first;
        AudioStatus second;
        int expected;
    };
    // The result is 0 when no device fails, 3 when the first failure is an unsupported format and
    // 1 when it is another error. Later failures do not change it, as the second and third rows
    // show by swapping the same two errors.
    const Case cases[] = {
        {"none fails", kAudioStatusOK, kAudioStatusOK, 0},
        {"unsupported then other", kAudioErrorUnsupportedFormat, kAudioErrorGeneral, 3},
        {"other then unsupported", kAudioErrorGeneral, kAudioErrorUnsupportedFormat, 1},
        {"only the second, unsupported", kAudioStatusOK, kAudioErrorUnsupportedFormat, 3},
        {"only the second, other", kAudioStatusOK, kAudioErrorNoSuchDevice, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimAudio audio;
        SetAudioDevices(&audio);
        const AudioDeviceID first = audio.AddDevice({"built-in", "BuiltInOutput", 44100.0, {}, 0});
        const AudioDeviceID second = audio.AddDevice({"unit", std::string("fw:") + kUnitDecimal, 44100.0, {}, 0});
        audio.FailSetRate(first, c.first);
        audio.FailSetRate(second, c.second);
        audio.Flush();
        {
            AudioDriver driver;
            ASSERT_TRUE(driver.Open(kUnitGUID));
            EXPECT_EQ(driver.SetSampleRate(48000), c.expected);
            const auto asked = audio.SetRateRequests();
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[0], std::make_pair(first, 48000.0));
            EXPECT_EQ(asked[1], std::make_pair(second, 48000.0));
            // The unit, at index 1, is the current device, so only its own answer decides whether
            // the rate read here moved.
            EXPECT_EQ(driver.GetSampleRate(), c.second == kAudioStatusOK ? 48000 : 44100);
        }
        SetAudioDevices(&mAudio);
    }
}

TEST_F(AudioDriverTest, ARateTheDeviceDoesNotListIsUnsupported)
{
    SimAudio::DeviceSpec spec{"unit", std::string("fw:") + kUnitDecimal, 44100.0, {44100.0, 48000.0}, 0};
    mAudio.AddDevice(spec);
    AudioDriver driver;
    ASSERT_TRUE(driver.Open(kUnitGUID));
    EXPECT_EQ(driver.SetSampleRate(96000), AudioDriver::kSetRateUnsupported);
    EXPECT_EQ(driver.GetSampleRate(), 44100);
}

TEST_F(AudioDriverTest, WithoutACurrentDeviceRateIsZeroAndNothingRunsButRecordsStillFollow)
{
    const AudioDeviceID device = Add("unit", std::string("fw:") + kUnitDecimal);
    mAudio.ChangeRunning(device, 1);
    // With the rate listener refused, the only device never becomes current. The 48000 found in
    // its record below therefore cannot come from a rate notice, and GetSampleRate still gives 0
    // because it goes by the current device.
    mAudio.FailAddListener(device, kAudioPropertyNominalSampleRate, kAudioErrorGeneral);
    AudioDriver driver;
    ASSERT_EQ(driver.CurrentIndex(), -1);
    EXPECT_EQ(driver.GetSampleRate(), 0);
    EXPECT_FALSE(driver.IsRunningSomewhere());

    EXPECT_EQ(driver.SetSampleRate(48000), 0);
    const auto records = driver.Devices();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mRate, 48000);
    EXPECT_EQ(driver.GetSampleRate(), 0);
}

TEST_F(AudioDriverTest, AFailedListenerStopsTheDevicesLaterProperties)
{
    const AudioDeviceID device = Add("unit", std::string("fw:") + kUnitDecimal, 48000.0);
    mAudio.ChangeRunning(device, 1);
    // The rate is set up before the running state and the UID after it, so this failure leaves the
    // rate filled and the UID empty. Without a UID, Open cannot match the device.
    mAudio.FailAddListener(device, kAudioPropertyRunningSomewhere, kAudioErrorGeneral);
    AudioDriver driver;
    const auto records = driver.Devices();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mRate, 48000);
    EXPECT_EQ(records[0].mRunning, 1u);   // read once although its listener failed
    EXPECT_STREQ(records[0].mUID, "");
    EXPECT_EQ(driver.CurrentIndex(), -1);
    EXPECT_FALSE(driver.Open(kUnitGUID));
}

TEST_F(AudioDriverTest, DevicesThatDoNotAnswerOrAnUnreadableListLeaveThemOut)
{
    const AudioDeviceID mute = Add("mute", "usb:7");
    Add("unit", std::string("fw:") + kUnitDecimal);
    mAudio.FailName(mute, kAudioErrorNotAnswering);
    {
        AudioDriver driver;
        const auto records = driver.Devices();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_STREQ(records[0].mUID, (std::string("fw:") + kUnitDecimal).c_str());
    }
    // With no list there are no records, and SetSampleRate returns 0 because no device is there to
    // fail.
    mAudio.FailDeviceList(kAudioErrorGeneral);
    AudioDriver driver;
    EXPECT_TRUE(driver.Devices().empty());
    EXPECT_FALSE(driver.Open(kUnitGUID));
    EXPECT_EQ(driver.GetSampleRate(), 0);
    EXPECT_FALSE(driver.IsRunningSomewhere());
    EXPECT_EQ(driver.SetSampleRate(48000), 0);
}

TEST_F(AudioDriverTest, UIDsThatCannotBeCopiedWholeStayEmptyAndTerminated)
{
    // A record's UID holds 255 characters and a terminator. This one has 300 + 18 and is left
    // empty rather than cut; the next has 237 + 18 = 255 and just fits. All three contain the
    // unit's digits, yet Open finds only index 1.
    Add("long", std::string(300, '7') + kUnitDecimal);
    Add("exactly full", std::string(255 - std::strlen(kUnitDecimal), 'u') + kUnitDecimal);
    Add("not ascii", std::string("fw:\xC3\xA9") + kUnitDecimal);
    AudioDriver driver;
    const auto records = driver.Devices();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].mUID, "");
    EXPECT_EQ(std::strlen(records[1].mUID), 255u);
    EXPECT_STREQ(records[2].mUID, "");
    EXPECT_TRUE(driver.Open(kUnitGUID));
    EXPECT_EQ(driver.CurrentIndex(), 1);
}

TEST_F(AudioDriverTest, ListenersFollowChangesAndANewDeviceBecomesCurrentUntilTheNextOpen)
{
    const AudioDeviceID unit = Add("unit", std::string("fw:") + kUnitDecimal, 44100.0);
    Add("other", "BuiltInOutput");
    AudioDriver driver;
    ASSERT_TRUE(driver.Open(kUnitGUID));
    EXPECT_EQ(driver.CurrentIndex(), 0);

    mAudio.ChangeRunning(unit, 1);
    mAudio.ChangeRate(unit, 96000.0);
    mAudio.Flush();
    EXPECT_TRUE(driver.IsRunningSomewhere());
    EXPECT_EQ(driver.Devices()[0].mRate, 96000);

    // The added device triggers a rescan that makes the last device, index 2, current in place of
    // the opened unit. Only another Open brings index 0 back.
    Add("usb", "usb:3");
    mAudio.Flush();
    EXPECT_EQ(driver.Devices().size(), 3u);
    EXPECT_EQ(driver.CurrentIndex(), 2);
    ASSERT_TRUE(driver.Open(kUnitGUID));
    EXPECT_EQ(driver.CurrentIndex(), 0);

    mAudio.RemoveDevice(unit);
    mAudio.Flush();
    EXPECT_FALSE(driver.Open(kUnitGUID));
}

TEST_F(AudioDriverTest, DestructionRemovesEveryListenerItAdded)
{
    Add("a", "a");
    Add("b", "b");
    {
        AudioDriver driver;
        EXPECT_EQ(mAudio.HardwareListenerCount(), 1u);
        // Three listeners for each device, so two devices give 6 and the third, added while the
        // driver lives, brings 9.
        EXPECT_EQ(mAudio.DeviceListenerCount(), 6u);
        Add("c", "c");
        mAudio.Flush();
        EXPECT_EQ(mAudio.DeviceListenerCount(), 9u);
    }
    EXPECT_EQ(mAudio.HardwareListenerCount(), 0u);
    EXPECT_EQ(mAudio.DeviceListenerCount(), 0u);
}

TEST(AudioDriverWorldTest, TheUnitsDeviceIsFoundByItsGUIDAndItsRateIsTheUnits)
{
    sim::SimBus bus;
    sim::SimScenario scenario;
    // The serial 2210 is 0x08A2, the low 16 bits of the GUID opened below.
    scenario.units.push_back({false, 2210, 48000, 0, 0, ""});
    scenario.devices.push_back({"Built-in Output", "BuiltInOutput", 44100.0, 0});
    sim::SimWorld world(scenario, bus, false);
    sim::ScopedSimWorld installed(world);
    world.Audio().Flush();

    AudioDriver driver;
    ASSERT_TRUE(driver.Open(0x0C0A7E01000608A2));
    EXPECT_EQ(driver.GetSampleRate(), 48000);
    EXPECT_EQ(driver.SetSampleRate(44100), 0);
    // Setting the device's rate reaches the unit itself: 44100 Hz is rate code 1, and code 2,
    // written next, is 48000 Hz.
    EXPECT_EQ(world.Unit(0)->RateCode(), 1);
    // A write of the unit's rate coefficient within the band moves the device along.
    world.Unit(0)->SetCoefficient(COEFF_SAMPLE_RATE, 2);
    EXPECT_EQ(driver.GetSampleRate(), 48000);
    // The built-in card takes 22050 Hz, the unit does not.
    EXPECT_EQ(driver.SetSampleRate(22050), AudioDriver::kSetRateUnsupported);
}

// Rescans and updates run on the notification thread while the main thread reads; every copy the
// main thread sees is whole. Run under ThreadSanitizer as well as the usual sanitizers.
TEST_F(AudioDriverTest, TheMainThreadNeverSeesAHalfBuiltList)
{
    const std::string unitUID = std::string("fw:") + kUnitDecimal;
    const AudioDeviceID unit = Add("unit", unitUID, 48000.0);
    AudioDriver driver;
    std::atomic<bool> done{false};
    // Each extra device is removed before the next is added, so at most two exist at a time and
    // the current index stays below 2.
    std::thread churn([&] {
        for (int i = 0; i < 200; ++i) {
            const AudioDeviceID extra = Add("extra", "usb:" + std::to_string(i));
            mAudio.ChangeRate(unit, i % 2 ? 44100.0 : 48000.0);
            mAudio.ChangeRunning(unit, static_cast<uint32_t>(i % 2));
            mAudio.RemoveDevice(extra);
        }
        done = true;
    });
    size_t reads = 0;
    // At least 100 passes are made even when the other thread finishes early.
    while (!done || reads < 100) {
        ++reads;
        if (driver.Open(kUnitGUID)) {
            const int rate = driver.GetSampleRate();
            // A rescan may fall between Open and this read, so the rate can also be 0 with no
            // current device, or the extra device's 44100.
            EXPECT_TRUE(rate == 0 || rate == 44100 || rate == 48000) << rate;
        }
        driver.IsRunningSomewhere();
        for (const AudioDeviceRecord& record : driver.Devices()) {
            // Empty when the device went away between the list and its UID.
            const std::string uid = record.mUID;
            EXPECT_TRUE(uid.empty() || uid == unitUID || uid.rfind("usb:", 0) == 0) << uid;
        }
        const int32_t current = driver.CurrentIndex();
        EXPECT_LT(current, 2);
    }
    // Joined before the Flush, so that no further change can follow it and the one remaining
    // record is settled.
    churn.join();
    mAudio.Flush();
    EXPECT_EQ(driver.Devices().size(), 1u);
}

TEST_F(AudioDriverTest, DestructionWaitsForListenersThatAreRunning)
{
    const AudioDeviceID unit = Add("unit", std::string("fw:") + kUnitDecimal);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        // Runs until every driver below is gone, so drivers are made and destroyed while rate and
        // device-list notices keep coming.
        for (int i = 0; !done; ++i) {
            mAudio.ChangeRate(unit, i % 2 ? 44100.0 : 48000.0);
            const AudioDeviceID extra = Add("extra", "usb:x");
            mAudio.RemoveDevice(extra);
        }
    });
    for (int i = 0; i < 50; ++i) {
        AudioDriver driver;
        driver.Open(kUnitGUID);
    }
    done = true;
    churn.join();
    mAudio.Flush();
    // A listener left behind by any of the 50 drivers would still be counted here.
    EXPECT_EQ(mAudio.DeviceListenerCount(), 0u);
    EXPECT_EQ(mAudio.HardwareListenerCount(), 0u);
}

} // namespace
