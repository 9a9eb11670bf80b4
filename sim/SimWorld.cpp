/*
 * Builds a scenario's units and keeps each one present in four places at once: the bus, the boot
 * loader list, the device registry and the audio device list. Publish and Withdraw handle the
 * registry and audio side, and the plug, unplug and restart paths call them with mMutex held.
 * Units are named by their index in mUnits, which does not grow after the constructor, so
 * callbacks can hold an index for the life of the world. Rate changes run both ways, from the unit
 * to its audio device and from the audio driver to the unit.
 */
#include "sim/SimWorld.h"

#include "platform/SimulatedWorld.h"
#include "protocol/Registers.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace platform::sim {

namespace {

// The host's own FireWire controller: its GUID is not a unit's.
constexpr int64_t kControllerGUID = 0x0011D1FFFE00A1B2;
constexpr const char* kUIDPrefix = "firewire-audio:";

} // namespace

// A GUID with its top bit set comes out negative: all ones give "-1".
std::string GUIDDecimal(uint64_t guid)
{
    char text[24] = {};
    // A signed 64-bit number takes at most 20 characters, so the buffer is always large enough.
    // std::to_chars writes no terminating zero, hence the length from result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<int64_t>(guid));
    return std::string(text, result.ptr);
}

SimScenario ScenarioFromEnvironment(std::string* error)
{
    const char* path = std::getenv(kSimulationVariable);
    if (!path || !*path)
        return SimScenario::BuiltIn();
    return SimScenario::LoadOrBuiltIn(path, error);
}

// Creates all units first and puts them on the bus in a second loop. The controller entry comes
// before both, because Publish hangs each unit's entries under it.
SimWorld::SimWorld(const SimScenario& scenario, SimBus& bus, bool persistent) : mBus(bus)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimRegistry::EntrySpec controller;
    controller.className = "FireWireController";
    controller.numbers.emplace_back(kGUIDKey, kControllerGUID);
    mController = mRegistry.Publish(controller);

    SimNodeAssigner nodes;
    for (const SimScenario::Unit& spec : scenario.units) {
        SimUnit::Config config;
        config.serial = spec.serial;
        config.xl = spec.xl;
        config.nodeId = nodes.Assign(spec.nodeId);
        config.rateCode = UnitRegisters::RateToCode(spec.rate);
        // A firmware version of 0 in the scenario means none was given, and the default of
        // SimUnit::Config stays.
        if (spec.firmware)
            config.firmwareVersion = spec.firmware;
        config.name = spec.name;
        config.persistent = persistent;
        WorldUnit& unit = mUnits.emplace_back();
        unit.unit = std::make_shared<SimUnit>(config);
        unit.bootLoader = std::make_shared<SimBootLoader>(unit.unit);
        // A program runs against it for hours; only tests read the trace, and they turn it on.
        unit.bootLoader->SetTraceEnabled(false);
    }
    // Runs once mUnits has its final size: Publish works out an index from the element's address,
    // which growth of the vector would change.
    for (size_t i = 0; i < mUnits.size(); ++i) {
        // The callback holds the world's address, so the destructor has to clear it.
        mUnits[i].unit->onRestart = [this, i](SimUnit&) { Republish(i); };
        mBus.Plug(mUnits[i].unit);
        mDevices.PlugUnit(mUnits[i].bootLoader);
        Publish(mUnits[i]);
    }
    for (const SimScenario::Device& spec : scenario.devices) {
        SimAudio::DeviceSpec device;
        device.name = spec.name;
        device.uid = spec.uid;
        device.rate = spec.rate;
        device.running = spec.running;
        mOthers.push_back(mAudio.AddDevice(device));
    }
}

SimWorld::~SimWorld()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (WorldUnit& unit : mUnits) {
        // Others may still share the unit after the world is gone, and a later restart must not
        // call into it. This is done for unplugged units too; only plugged ones are still on the
        // bus.
        unit.unit->onRestart = nullptr;
        if (unit.plugged) {
            mBus.Unplug(*unit.unit);
            mDevices.UnplugUnit(*unit.bootLoader);
        }
    }
}

std::unique_ptr<SimWorld> SimWorld::FromEnvironment(SimBus& bus)
{
    std::string error;
    const SimScenario scenario = ScenarioFromEnvironment(&error);
    if (!error.empty())
        std::fprintf(stderr, "%s: %s; using the built-in scenario\n", kSimulationVariable, error.c_str());
    return std::make_unique<SimWorld>(scenario, bus, true);
}

SimWorld& SimWorld::Default()
{
    // Initialisation of a local static is thread-safe, so simultaneous first callers get the same
    // world.
    static const std::unique_ptr<SimWorld> world = FromEnvironment(DefaultBus());
    return *world;
}

size_t SimWorld::UnitCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mUnits.size();
}

// Throws std::out_of_range for an unknown index. The caller holds mMutex, since the reference
// points into shared state.
const SimWorld::WorldUnit& SimWorld::At(size_t unit) const
{
    return mUnits.at(unit);
}

std::shared_ptr<SimUnit> SimWorld::Unit(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).unit;
}

std::shared_ptr<SimBootLoader> SimWorld::BootLoader(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).bootLoader;
}

uint64_t SimWorld::UnitGUID(size_t unit) const
{
    // Unit() has released the world's lock by the time the unit is asked, and the returned pointer
    // keeps the unit alive meanwhile.
    return Unit(unit)->Guid();
}

uint32_t SimWorld::UnitNodeId(size_t unit) const
{
    return Unit(unit)->NodeId();
}

int SimWorld::UnitRate(size_t unit) const
{
    return Unit(unit)->RateHz();
}

bool SimWorld::IsPlugged(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).plugged;
}

RegistryEntry SimWorld::DeviceEntry(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const WorldUnit& found = At(unit);
    // The flag decides, not the chain: Withdraw leaves the terminated entries in it.
    return found.plugged ? found.chain.front() : kNoRegistryEntry;
}

RegistryEntry SimWorld::EngineEntry(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const WorldUnit& found = At(unit);
    return found.plugged ? found.chain.back() : kNoRegistryEntry;
}

AudioDeviceID SimWorld::AudioDevice(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).audioDevice;
}

std::vector<AudioDeviceID> SimWorld::OtherAudioDevices() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mOthers;
}

// Overwrites the chain, so a caller that must still terminate the old entries has to remember the
// first one beforehand.
void SimWorld::Publish(WorldUnit& world)
{
    const SimUnit& unit = *world.unit;
    world.chain = mRegistry.PublishUnit(mController, unit.Guid(), unit.NodeId(), unit.IsXL());

    SimAudio::DeviceSpec device;
    device.name = unit.IsXL() ? "Corvane Deck XL" : "Corvane Deck SL";
    device.uid = kUIDPrefix + GUIDDecimal(unit.Guid());
    device.rate = unit.RateHz();
    device.rates.assign(UnitRegisters::kSampleRates.begin(), UnitRegisters::kSampleRates.end());
    // A unit that restarts is gone from the device list and back between two looks at it.
    world.audioDevice = world.audioDevice ? mAudio.ReplaceDevice(world.audioDevice, device) : mAudio.AddDevice(device);
    // Valid only for an element of mUnits; the third one gives 2.
    const size_t index = static_cast<size_t>(&world - mUnits.data());
    // Set again at each publishing, as the device id may be new. The rate source holds its own
    // share of the unit and asks it for the rate at each call.
    mAudio.SetRateHandler(world.audioDevice, [this, index](double hz) { return SetRateFromDriver(index, hz); });
    mAudio.SetRateSource(world.audioDevice, [unit = world.unit] { return static_cast<double>(unit->RateHz()); });
    world.plugged = true;
}

void SimWorld::Withdraw(WorldUnit& world, bool keepEntries)
{
    mAudio.RemoveDevice(world.audioDevice);
    // With the id at 0, the next Publish adds a new device instead of replacing one.
    world.audioDevice = 0;
    if (!keepEntries && !world.chain.empty())
        mRegistry.Terminate(world.chain.front());
    world.plugged = false;
}

void SimWorld::Unplug(size_t unit)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    if (!found.plugged)
        return;
    mBus.Unplug(*found.unit);
    mDevices.UnplugUnit(*found.bootLoader);
    Withdraw(found, false);
}

void SimWorld::Replug(size_t unit)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    if (found.plugged)
        return;
    mBus.Plug(found.unit);
    mDevices.PlugUnit(found.bootLoader);
    Publish(found);
}

// Does nothing for an unplugged unit, so a restart without the cable does not bring its entries
// back. Unlike Withdraw it leaves audioDevice set, which makes Publish replace the device.
void SimWorld::Republish(size_t unit, bool newFirst)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    if (!found.plugged)
        return;
    // Read first, because Publish puts the new chain in its place.
    const RegistryEntry old = found.chain.front();
    found.plugged = false;   // the audio device is replaced in place by Publish
    if (!newFirst)
        mRegistry.Terminate(old);
    Publish(found);
    if (newFirst)
        mRegistry.Terminate(old);
}

// SetCoefficient never restarts the unit, so the band is compared here, before the old rate is
// overwritten. The world's lock is not held across Restart.
void SimWorld::ChangeUnitRate(size_t unit, int hz)
{
    const std::shared_ptr<SimUnit> found = Unit(unit);
    const int code = UnitRegisters::RateToCode(hz);
    const bool restart = UnitRegisters::RateBand(code) != UnitRegisters::RateBand(found->RateCode());
    found->SetCoefficient(COEFF_SAMPLE_RATE, static_cast<uint32_t>(code));
    if (restart) {
        found->Restart();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Checked under the lock, since the unit may have been unplugged after the lookup above.
    if (mUnits.at(unit).plugged)
        mAudio.ChangeRate(mUnits.at(unit).audioDevice, hz);
}

// Answers OK for any rate. The fraction of hz is dropped before the code is looked up.
AudioStatus SimWorld::SetRateFromDriver(size_t unit, double hz)
{
    // The driver moves the unit along with it, without a restart.
    Unit(unit)->SetCoefficient(COEFF_SAMPLE_RATE,
                               static_cast<uint32_t>(UnitRegisters::RateToCode(static_cast<int>(hz))));
    return kAudioStatusOK;
}

// The four members are destroyed in reverse order of declaration: the FireWire devices first, the
// bus last.
ScopedSimWorld::ScopedSimWorld(SimWorld& world)
    : mBus(world.Bus()), mRegistry(world.Registry()), mAudio(world.Audio()), mDevices(world.Devices())
{
}

} // namespace platform::sim
