// The audio devices on Linux against a faked card: a umockdev sysfs testbed and /proc files under a
// folder of the test's own, with PipeWire faked.
#include "SysfsTestbed.h"
#include "platform/linux/AlsaAudioDevices.h"
#include "platform/linux/PipeWireRate.h"
#include "unit/AudioDriver.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
namespace lb = platform::linux_backend;
using platform::AudioDeviceID;
using platform::AudioPropertyCode;

namespace {

constexpr uint64_t kDeckGuid = 0x0C0A7E0100030312;
// The GUID as a signed decimal number, as the audio driver link looks for it.
constexpr const char* kDeckGuidDecimal = "867644420982506258";
// A device ID is 0x100 plus the card number: card1 is 0x101, and card0 would be 0x100. No card
// gets 0, which Heard can therefore use for calls that concern no single device.
constexpr AudioDeviceID kCard1 = 0x101;
constexpr AudioDeviceID kCard2 = 0x102;
// What hw_params holds while a stream is open; for an idle stream the tests write the single word
// "closed" instead.
constexpr const char* kRunning48k = "access: MMAP_INTERLEAVED\nformat: S32_LE\nsubformat: STD\nchannels: 18\n"
                                    "rate: 48000 (48000/1)\nperiod_size: 512\nbuffer_size: 2048\n";
constexpr const char* kRunning96k = "access: MMAP_INTERLEAVED\nformat: S32_LE\nchannels: 18\nrate: 96000 (96000/1)\n";

// PipeWire's settings as a fresh daemon holds them: `pw-metadata -n settings 0` lists
// clock.force-rate as '0' with no type. The tests against a real daemon are in PipeWireRateTest.cpp.
class FakePipeWire final : public lb::PipeWireRate {
public:
    // Cards are numbered from 0, so the default of -1 matches none of them.
    bool DrivesCard(int card) override { return drivenCard == card; }
    // The value is filled in even when `result` reports a failure, so a caller has to go by the
    // return code.
    int ReadForcedRate(lb::MetadataValue* value) override
    {
        *value = forceRate;
        return result;
    }
    // A failing write leaves both forceRate and the log alone, so `written` lists just the values
    // the daemon accepted, in order.
    int WriteForcedRate(const lb::MetadataValue& value) override
    {
        if (result != 0)
            return result;
        forceRate = value;
        written.push_back(value.value);
        return 0;
    }
    int drivenCard = -1;
    // Zero is success. Any other value makes reads and writes fail alike, while DrivesCard goes on
    // answering from drivenCard.
    int result = 0;
    lb::MetadataValue forceRate{true, "0", ""};
    std::vector<std::string> written;
};

class AlsaAudioDevicesTest : public ::testing::Test {
protected:
    AlsaAudioDevicesTest()
    {
        std::string pattern = fs::temp_directory_path().string() + "/corvane-proc-XXXXXX";
        // mkdtemp replaces the X's in place, so after a success `pattern` itself is the name of
        // the new folder.
        proc = mkdtemp(pattern.data()) ? pattern : std::string();
        // Builds the chain the code under test has to follow from a sound card back to a GUID:
        // card1 sits on unit fw1.0, which belongs to node fw1. card0 has no such parent and plays
        // a sound card that is not on FireWire.
        bed.AddNode("fw1", kDeckGuid);
        bed.AddUnit("fw1.0", "snd-fw-audio");
        bed.AddCard("card1", "fw1.0", "Deck");
        bed.AddCard("card0", "", "PCH");
        SetStream(0, "closed\n");
        SetStream(1, "closed\n");
    }
    ~AlsaAudioDevicesTest() override { fs::remove_all(proc); }

    // The hw_params of a card's first playback substream, and who holds it open.
    void SetStream(int card, const std::string& params, int ownerPid = 0)
    {
        const fs::path sub = fs::path(proc) / ("asound/card" + std::to_string(card)) / "pcm0p/sub0";
        fs::create_directories(sub);
        std::ofstream(sub / "hw_params") << params;
        // The owner is written to a file of its own, apart from the rate. With ownerPid 0 the
        // status reads "closed" whatever `params` says, so a running stream needs a pid.
        std::ofstream(sub / "status") << (ownerPid ? "state: RUNNING\nowner_pid   : " + std::to_string(ownerPid) + "\n"
                                                   : std::string("closed\n"));
    }
    // Names a process the way /proc does. The pid that SetStream writes as the owner leads to this
    // name, which is how a test makes a stream belong to PipeWire or to another program.
    void SetProcess(int pid, const std::string& name)
    {
        fs::create_directories(fs::path(proc) / std::to_string(pid));
        std::ofstream(fs::path(proc) / std::to_string(pid) / "comm") << name << "\n";
    }

    double Rate(lb::AlsaAudioDevices& devices, AudioDeviceID device)
    {
        // Starts at -1 because 0.0 is a real answer, given for a card whose rate is not known yet;
        // a call that reports success without setting the rate then shows up.
        double hz = -1;
        EXPECT_EQ(devices.GetNominalSampleRate(device, &hz), platform::kAudioStatusOK);
        return hz;
    }
    uint32_t Running(lb::AlsaAudioDevices& devices, AudioDeviceID device)
    {
        uint32_t running = 99;
        EXPECT_EQ(devices.GetRunningSomewhere(device, &running), platform::kAudioStatusOK);
        return running;
    }

    // These members outlive the AlsaAudioDevices objects, which are locals of the test bodies and
    // use the folders and the fake for as long as they live.
    SysfsTestbed bed;
    std::string proc;
    FakePipeWire pipewire;
};

TEST_F(AlsaAudioDevicesTest, ListsTheCardsOfFireWireUnitsWithTheGuidInTheirUID)
{
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
    std::vector<AudioDeviceID> list;
    ASSERT_EQ(devices.GetDeviceList(&list), platform::kAudioStatusOK);
    // The list is right without a PollNow, so a new object already knows the cards that were there
    // when it was made.
    EXPECT_EQ(list, std::vector<AudioDeviceID>{kCard1});
    std::string name;
    std::string uid;
    EXPECT_EQ(devices.GetName(kCard1, &name), platform::kAudioStatusOK);
    EXPECT_EQ(devices.GetUID(kCard1, &uid), platform::kAudioStatusOK);
    EXPECT_EQ(name, "Deck");
    EXPECT_EQ(uid, std::string("alsa:Deck:") + kDeckGuidDecimal);
    // card0 exists in the testbed but belongs to no FireWire unit, so its ID is refused as that of
    // no device.
    EXPECT_EQ(devices.GetName(0x100, &name), platform::kAudioErrorNoSuchDevice);
}

TEST_F(AlsaAudioDevicesTest, TheRateIsThatOfTheOpenStreamAndAnIdleCardIsNotRunning)
{
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
    EXPECT_EQ(Running(devices, kCard1), 0u);
    // No stream has been open yet, so there is no rate to report: the call succeeds and gives 0.0.
    EXPECT_EQ(Rate(devices, kCard1), 0.0);

    SetStream(1, kRunning48k, 4321);
    // Changed files take effect with a poll. Asking for one here spares the test from waiting for
    // the poller's own turn.
    devices.PollNow();
    EXPECT_EQ(Running(devices, kCard1), 1u);
    EXPECT_EQ(Rate(devices, kCard1), 48000.0);

    // Closed again: not running, and the last rate stays the card's nominal rate.
    SetStream(1, "closed\n");
    devices.PollNow();
    EXPECT_EQ(Running(devices, kCard1), 0u);
    EXPECT_EQ(Rate(devices, kCard1), 48000.0);
}

// One row of the table below. `written` is what must have reached PipeWire, and rateAfter is what
// the card reports straight after the request, with no poll asked for in between.
struct SetRateCase {
    const char* what;
    bool drivenByPipeWire;   // the daemon has the card as a node
    const char* stream;      // null: idle
    const char* owner;       // the process holding the stream
    double request;
    platform::AudioStatus status;
    std::vector<std::string> written;
    double rateAfter;
};

TEST_F(AlsaAudioDevicesTest, SettingTheRateGoesThroughPipeWireWhereItDrivesTheCardElseOnlyAnIdleCardTakesIt)
{
    // The rate of an open stream wins over the request: run by PipeWire at 48000 and asked for
    // 96000, the call succeeds and "96000" is forced, but the card still reports 48000. An idle
    // card reports the requested rate at once. A different rate is refused, and nothing is
    // written, when the stream belongs to another program or PipeWire does not have the card as a
    // node.
    const SetRateCase cases[] = {
        {"idle, no PipeWire", false, nullptr, nullptr, 96000, platform::kAudioStatusOK, {}, 96000},
        {"running, no PipeWire, same rate", false, kRunning48k, "jackd", 48000, platform::kAudioStatusOK, {}, 48000},
        {"running, no PipeWire, other rate", false, kRunning48k, "jackd", 96000,
         platform::kAudioErrorUnsupportedFormat, {}, 48000},
        {"idle, a PipeWire node", true, nullptr, nullptr, 88200, platform::kAudioStatusOK, {"88200"}, 88200},
        {"run by PipeWire", true, kRunning48k, "pipewire", 96000, platform::kAudioStatusOK, {"96000"}, 48000},
        {"run by another program beside PipeWire", true, kRunning48k, "jackd", 96000,
         platform::kAudioErrorUnsupportedFormat, {}, 48000},
        {"run by a PipeWire without the card as a node", false, kRunning48k, "pipewire", 96000,
         platform::kAudioErrorUnsupportedFormat, {}, 48000},
    };
    for (const SetRateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake empties `written`, which would otherwise still hold the rates of earlier
        // rows.
        pipewire = FakePipeWire{};
        pipewire.drivenCard = c.drivenByPipeWire ? 1 : -1;
        SetProcess(777, c.owner ? c.owner : "");
        SetStream(1, c.stream ? c.stream : "closed\n", c.stream ? 777 : 0);
        // Made after the files are in place, and anew for each row, so a rate remembered from the
        // row before cannot pass for this row's result.
        lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
        EXPECT_EQ(devices.SetNominalSampleRate(kCard1, c.request), c.status);
        EXPECT_EQ(pipewire.written, c.written);
        EXPECT_EQ(Rate(devices, kCard1), c.rateAfter);
    }
}

TEST_F(AlsaAudioDevicesTest, APipeWireFailureIsAGeneralError)
{
    pipewire.drivenCard = 1;
    pipewire.result = -5;
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
    EXPECT_EQ(devices.SetNominalSampleRate(kCard1, 48000), platform::kAudioErrorGeneral);
    // The idle card still has no rate, so a request that PipeWire refused is not remembered as if
    // it had been granted.
    EXPECT_EQ(Rate(devices, kCard1), 0.0);
}

TEST_F(AlsaAudioDevicesTest, AReleasedIdleCardNoLongerWaitsForTheForcedRate)
{
    pipewire.drivenCard = 1;
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
    ASSERT_EQ(devices.SetNominalSampleRate(kCard1, 96000), platform::kAudioStatusOK);
    EXPECT_EQ(Rate(devices, kCard1), 96000.0);
    // Puts the forced rate back to "0" and drops the remembered 96000. The card is idle with no
    // earlier stream rate, so it reports 0.0 again, and the poll below must not bring the old
    // request back.
    devices.ReleaseNominalSampleRate(kCard1);
    EXPECT_EQ(pipewire.forceRate.value, "0");
    EXPECT_EQ(Rate(devices, kCard1), 0.0);
    devices.PollNow();
    EXPECT_EQ(Rate(devices, kCard1), 0.0);
}

// Every listener call, with the thread it came on.
struct Heard {
    // The calls come on the poller's thread while the test takes them on its own, so the vectors
    // are filled under this lock.
    std::mutex mutex;
    std::vector<std::pair<AudioDeviceID, AudioPropertyCode>> calls;
    std::vector<std::thread::id> threads;
    static int Device(AudioDeviceID device, uint32_t, bool, AudioPropertyCode property, void* self)
    {
        auto* heard = static_cast<Heard*>(self);
        std::lock_guard lock(heard->mutex);
        heard->calls.emplace_back(device, property);
        heard->threads.push_back(std::this_thread::get_id());
        return 0;
    }
    // Hardware listeners get no device, so the call is recorded with device 0.
    static int Hardware(AudioPropertyCode property, void* self) { return Device(0, 0, false, property, self); }
    // Empties `calls` for the next step but leaves `threads` alone, so the thread check at the end
    // of the test covers the calls of all steps.
    std::vector<std::pair<AudioDeviceID, AudioPropertyCode>> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
};

TEST_F(AlsaAudioDevicesTest, ListenersHearEachChangeOnceOnThePollersThread)
{
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
    Heard heard;
    ASSERT_EQ(devices.AddHardwareListener(platform::kAudioPropertyDevices, &Heard::Hardware, &heard), 0);
    for (AudioPropertyCode property : {platform::kAudioPropertyNominalSampleRate, platform::kAudioPropertyRunningSomewhere})
        ASSERT_EQ(devices.AddDeviceListener(kCard1, property, &Heard::Device, &heard), 0);
    using Calls = std::vector<std::pair<AudioDeviceID, AudioPropertyCode>>;

    // What was already true when the listeners were added is not a change, so the first poll has
    // nothing to tell them.
    devices.PollNow();
    EXPECT_EQ(heard.Take(), Calls{}) << "nothing changed";

    SetStream(1, kRunning48k, 1);
    devices.PollNow();
    // The second poll sees the same files and must not repeat the calls of the first. The test
    // looks at the result directly afterwards, so PollNow may not return before the listeners have
    // been called.
    devices.PollNow();
    EXPECT_EQ(heard.Take(), (Calls{{kCard1, platform::kAudioPropertyNominalSampleRate},
                                   {kCard1, platform::kAudioPropertyRunningSomewhere}}));

    // The stream stays open and just its rate moves from 48000 to 96000, so the running property
    // is not announced again.
    SetStream(1, kRunning96k, 1);
    devices.PollNow();
    EXPECT_EQ(heard.Take(), (Calls{{kCard1, platform::kAudioPropertyNominalSampleRate}}));

    // A whole second chain of node, unit and card is needed before the new card counts. It changes
    // the list, so the hardware listener hears of it, and once in spite of two polls.
    bed.AddNode("fw2", 0x0C0A7E0100060645);
    bed.AddUnit("fw2.0", "snd-fw-audio");
    bed.AddCard("card2", "fw2.0", "DeckSL");
    devices.PollNow();
    devices.PollNow();
    EXPECT_EQ(heard.Take(), (Calls{{0, platform::kAudioPropertyDevices}}));
    std::vector<AudioDeviceID> list;
    devices.GetDeviceList(&list);
    EXPECT_EQ(list, (std::vector<AudioDeviceID>{kCard1, kCard2}));

    for (std::thread::id thread : heard.threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    devices.RemoveHardwareListener(platform::kAudioPropertyDevices, &Heard::Hardware, &heard);
    for (AudioPropertyCode property : {platform::kAudioPropertyNominalSampleRate, platform::kAudioPropertyRunningSomewhere})
        EXPECT_EQ(devices.RemoveDeviceListener(kCard1, property, &Heard::Device, &heard), 0);
    // Closing the stream would change the running property from 1 to 0, so silence here proves
    // that the listeners are gone.
    SetStream(1, "closed\n");
    devices.PollNow();
    EXPECT_EQ(heard.Take(), Calls{});
}

TEST_F(AlsaAudioDevicesTest, TheAudioDriverLinkFindsTheUnitsCardAndFollowsItsRate)
{
    SetStream(1, kRunning48k, 1);
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, pipewire);
    platform::AudioDevices* previous = platform::SetAudioDevices(&devices);
    {
        // The inner scope destroys the driver while `devices` is still installed; the earlier
        // devices are put back after that.
        AudioDriver driver;
        ASSERT_TRUE(driver.Open(kDeckGuid));
        EXPECT_EQ(driver.GetSampleRate(), 48000);
        EXPECT_TRUE(driver.IsRunningSomewhere());
        // PipeWire drives no card here, so the open stream at 48000 refuses 96000 and the driver
        // reports kSetRateUnsupported. Once the stream is closed, the same request succeeds and
        // the idle card keeps the new rate.
        EXPECT_EQ(driver.SetSampleRate(96000), AudioDriver::kSetRateUnsupported);
        SetStream(1, "closed\n");
        devices.PollNow();
        EXPECT_FALSE(driver.IsRunningSomewhere());
        EXPECT_EQ(driver.SetSampleRate(96000), AudioDriver::kSetRateOK);
        EXPECT_EQ(driver.GetSampleRate(), 96000);
    }
    platform::SetAudioDevices(previous);
}

TEST(PipeWireSettings, WithoutADaemonNoCardIsDrivenAndNoRateIsForced)
{
    // Set before the settings object is made, so the test looks for a daemon by a name nobody uses
    // and leaves alone one that runs on the machine.
    setenv("PIPEWIRE_REMOTE", "corvane-test-no-such-daemon", 1);
    lb::PipeWireSettings settings;
    EXPECT_FALSE(settings.DrivesCard(1));
    lb::MetadataValue value;
    EXPECT_EQ(settings.ReadForcedRate(&value), lb::PipeWireSettings::kNoDaemon);
    EXPECT_EQ(settings.WriteForcedRate({true, "48000", "Spa:Int"}), lb::PipeWireSettings::kNoDaemon);
    unsetenv("PIPEWIRE_REMOTE");
}

} // namespace
