// The rate that opening the unit set on its audio device is let go whenever the unit manager stops
// holding the unit open, so that what the rate forced beyond the device (PipeWire's graph rate) ends
// with it. The simulated audio devices stand behind a recorder of the releases.
#include "unit/CorvaneHAL.h"

#include "platform/AudioDevices.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace platform;
using platform::sim::SimScenario;

namespace {

// Passes every call on, and records the releases.
class ReleaseRecorder final : public AudioDevices {
public:
    explicit ReleaseRecorder(AudioDevices& inner) : mInner(inner) {}

    AudioStatus GetDeviceList(std::vector<AudioDeviceID>* devices) override { return mInner.GetDeviceList(devices); }
    AudioStatus GetName(AudioDeviceID device, std::string* name) override { return mInner.GetName(device, name); }
    AudioStatus GetUID(AudioDeviceID device, std::string* uid) override { return mInner.GetUID(device, uid); }
    AudioStatus GetNominalSampleRate(AudioDeviceID device, double* hz) override
    {
        return mInner.GetNominalSampleRate(device, hz);
    }
    AudioStatus SetNominalSampleRate(AudioDeviceID device, double hz) override
    {
        return mInner.SetNominalSampleRate(device, hz);
    }
    // The release ends here: it is noted and not handed to mInner, so the simulated devices
    // themselves see nothing of it.
    void ReleaseNominalSampleRate(AudioDeviceID device) override { released.push_back(device); }
    AudioStatus GetRunningSomewhere(AudioDeviceID device, uint32_t* running) override
    {
        return mInner.GetRunningSomewhere(device, running);
    }
    AudioStatus AddHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                    void* clientData) override
    {
        return mInner.AddHardwareListener(property, proc, clientData);
    }
    AudioStatus RemoveHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                       void* clientData) override
    {
        return mInner.RemoveHardwareListener(property, proc, clientData);
    }
    AudioStatus AddDeviceListener(AudioDeviceID device, AudioPropertyCode property, AudioDeviceListenerProc proc,
                                  void* clientData) override
    {
        return mInner.AddDeviceListener(device, property, proc, clientData);
    }
    AudioStatus RemoveDeviceListener(AudioDeviceID device, AudioPropertyCode property, AudioDeviceListenerProc proc,
                                     void* clientData) override
    {
        return mInner.RemoveDeviceListener(device, property, proc, clientData);
    }

    // One entry per release in the order of the calls, repeats included, so a rate let go twice
    // shows as two entries.
    std::vector<AudioDeviceID> released;

private:
    // Borrowed: the wrapped devices must outlive the recorder.
    AudioDevices& mInner;
};

// Installs a recorder over the process's audio devices for a scope.
struct ScopedRecorder {
    // Members are initialised in the order of declaration, so GetAudioDevices() is asked before
    // SetAudioDevices() puts the recorder in place. The other way round the recorder would wrap
    // itself and each forwarded call would recurse without end.
    ReleaseRecorder recorder{GetAudioDevices()};
    AudioDevices* previous = SetAudioDevices(&recorder);
    ~ScopedRecorder()
    {
        // The unit manager goes first, while the recorder is still installed, so a release made by
        // its end is recorded. The previous devices must be back before the recorder, a member, is
        // destroyed.
        CorvaneHAL::Destroy();
        SetAudioDevices(previous);
    }
};

struct Ending {
    const char* what;
    // Gets the fixture because unplugging acts on the simulated world; the other endings ignore
    // it.
    std::function<void(SimFixture&)> end;
};

TEST(CorvaneHALRateRelease, EveryWayOutOfTheOpenLetsTheRateGoOnce)
{
    const Ending endings[] = {
        {"closed", [](SimFixture&) { CorvaneHAL::Instance()->Close(); }},
        {"a new rate closes the unit", [](SimFixture&) { CorvaneHAL::Instance()->SetSampleRate(48000); }},
        {"the unit unplugged",
         [](SimFixture& sim) {
             sim.World().Unplug(0);
             sim.Pump();
         }},
        {"the unit manager ends (the panel quits)", [](SimFixture&) { CorvaneHAL::Destroy(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        SimScenario::Unit unit;
        unit.serial = 42;
        unit.rate = 44100;
        SimFixture sim(Scenario({unit}));
        const AudioDeviceID device = sim.World().AudioDevice(0);
        // Declared after the fixture, so it wraps the devices in place by then and is torn down
        // before the fixture.
        ScopedRecorder scoped;
        std::vector<AudioDeviceID>& released = scoped.recorder.released;
        CorvaneHAL::Create();
        CorvaneHAL& hal = *CorvaneHAL::Instance();
        // The first open agrees on 44100 Hz; by the second the driver runs at another rate, so that
        // open sets 44100 Hz on it.
        ASSERT_EQ(hal.Open(sim.World().UnitGUID(0)), 0) << sim.Log();
        hal.Close();
        // What the first open and close may have released doesn't count here; the checks below are
        // about the second open.
        released.clear();
        sim.World().Audio().SetRateSource(device, [] { return 48000.0; });
        ASSERT_EQ(hal.Open(sim.World().UnitGUID(0)), 0) << sim.Log();
        // The list is not cleared between the opens, so the single request also shows that the
        // first open set no rate.
        ASSERT_EQ(sim.World().Audio().SetRateRequests(), (std::vector<std::pair<AudioDeviceID, double>>{{device, 44100.0}}));
        EXPECT_TRUE(released.empty()) << "held while open";

        ending.end(sim);
        EXPECT_EQ(released, std::vector<AudioDeviceID>{device});
        // After the first three endings this ends a manager that is already closed; after the
        // fourth there is none left. Neither may add a second release.
        CorvaneHAL::Destroy();
        EXPECT_EQ(released, std::vector<AudioDeviceID>{device}) << "let go once";
    }
}

// The counterpart: driver and unit both stand at 44100 Hz, so the open asks for no rate, and
// ending the manager with the unit still open must record no release.
TEST(CorvaneHALRateRelease, AnOpenThatSetsNoRateHasNothingToLetGo)
{
    SimScenario::Unit unit;
    unit.serial = 42;
    unit.rate = 44100;
    SimFixture sim(Scenario({unit}));
    ScopedRecorder scoped;
    CorvaneHAL::Create();
    ASSERT_EQ(CorvaneHAL::Instance()->Open(sim.World().UnitGUID(0)), 0) << sim.Log();
    EXPECT_TRUE(sim.World().Audio().SetRateRequests().empty());
    CorvaneHAL::Destroy();
    EXPECT_TRUE(scoped.recorder.released.empty());
}

} // namespace
