// The simulated world the programs run against: the units of a scenario, their entries in the device
// registry, their audio devices and their boot loaders, besides any other audio devices of the scenario.
#pragma once
#include "platform/AudioDevices.h"
#include "platform/DeviceRegistry.h"
#include "platform/FireWireAudio.h"
#include "platform/FireWireDevice.h"
#include "sim/SimAudio.h"
#include "sim/SimBootLoader.h"
#include "sim/SimBus.h"
#include "sim/SimRegistry.h"
#include "sim/SimScenario.h"
#include "sim/SimUnit.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::sim {

// The text of a GUID in the unit's audio device UID: signed decimal.
std::string GUIDDecimal(uint64_t guid);

// The scenario CORVANE_SIM names; the built-in one when it is unset or empty, or when the file cannot be
// used, and then `error` says why.
SimScenario ScenarioFromEnvironment(std::string* error);

class SimWorld {
public:
    // Puts the scenario's units on `bus` (they leave it with the world). `persistent`: whether the
    // units keep their non-volatile state in the state folder (tests say no).
    SimWorld(const SimScenario& scenario, SimBus& bus, bool persistent);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    // The world of a simulated program: the scenario from the environment on `bus`, its units keeping
    // their state in the state folder, so every program run from the same environment sees the same units
    // in the same state. A scenario file that cannot be used is reported on standard error, and the
    // built-in scenario is used instead.
    static std::unique_ptr<SimWorld> FromEnvironment(SimBus& bus);
    // The process's world on the default bus, made by FromEnvironment at first use; both programs make
    // it at start when they run simulated.
    static SimWorld& Default();

    SimRegistry& Registry() { return mRegistry; }
    SimAudio& Audio() { return mAudio; }
    SimBus& Bus() { return mBus; }
    // The units' boot loaders as the updater finds them; a unit leaves it while unplugged.
    SimFireWireDevices& Devices() { return mDevices; }

    size_t UnitCount() const;
    // The unit itself, on the bus while plugged.
    std::shared_ptr<SimUnit> Unit(size_t unit) const;
    // Its boot loader: what the updater talks to; an update it accepts is the unit's new firmware version.
    std::shared_ptr<SimBootLoader> BootLoader(size_t unit) const;
    uint64_t UnitGUID(size_t unit) const;
    uint32_t UnitNodeId(size_t unit) const;
    int UnitRate(size_t unit) const;
    bool IsPlugged(size_t unit) const;
    // The unit's FireWire device entry (the engine's fifth ancestor) and its audio engine; none while unplugged.
    RegistryEntry DeviceEntry(size_t unit) const;
    RegistryEntry EngineEntry(size_t unit) const;
    // The unit's audio device; 0 while unplugged.
    AudioDeviceID AudioDevice(size_t unit) const;
    // Other audio devices of the scenario, in its order.
    std::vector<AudioDeviceID> OtherAudioDevices() const;

    // The cable: unplugging terminates the unit's entries and removes its audio device; replugging
    // publishes them again under new entries and a new device id.
    void Unplug(size_t unit);
    void Replug(size_t unit);
    // What a restart does: the unit's entries are published again under new ones. With `newFirst`
    // the new entries appear before the old ones are terminated, as when the registry is slow.
    void Republish(size_t unit, bool newFirst = false);
    // A change of the unit's rate from the unit's side, as a write of its rate coefficient does;
    // the audio device follows. A change of rate band restarts the unit.
    void ChangeUnitRate(size_t unit, int hz);

private:
    struct WorldUnit {
        std::shared_ptr<SimUnit> unit;
        std::shared_ptr<SimBootLoader> bootLoader;
        bool plugged = false;
        std::vector<RegistryEntry> chain;   // the device entry first, the engine last
        AudioDeviceID audioDevice = 0;
    };

    void Publish(WorldUnit& unit);                      // mMutex held
    void Withdraw(WorldUnit& unit, bool keepEntries);   // mMutex held
    AudioStatus SetRateFromDriver(size_t unit, double hz);
    const WorldUnit& At(size_t unit) const;

    SimBus& mBus;
    SimRegistry mRegistry;
    SimAudio mAudio;
    SimFireWireDevices mDevices;
    mutable std::recursive_mutex mMutex;
    RegistryEntry mController = kNoRegistryEntry;
    std::vector<WorldUnit> mUnits;
    std::vector<AudioDeviceID> mOthers;
};

// Installs a world as the process's for the lifetime of a scope (tests): its bus, registry, audio devices
// and the updater's FireWire devices.
class ScopedSimWorld {
public:
    explicit ScopedSimWorld(SimWorld& world);
    ScopedSimWorld(const ScopedSimWorld&) = delete;
    ScopedSimWorld& operator=(const ScopedSimWorld&) = delete;

private:
    ScopedFireWireAudio mBus;
    ScopedDeviceRegistry mRegistry;
    ScopedAudioDevices mAudio;
    ScopedFireWireDevices mDevices;
};

} // namespace platform::sim
