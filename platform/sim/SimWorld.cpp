/*
 * Builds a simulated FireWire bus from a scenario: a registry tree and an audio device for each
 * unit, plus unrelated audio devices. Publish and Withdraw bring a unit in and out; unplugging,
 * replugging and restarts are built from these two. Identity and rate live in the WorldUnit, so
 * they outlast a withdrawal and feed the next Publish. Rate changes arrive from the unit side
 * through ChangeUnitRate or from the audio side through SetRateFromDriver. The public methods
 * share one recursive mutex, because some call others while holding it.
 */
#include "platform/sim/SimWorld.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace platform::sim {

namespace {

constexpr const char* kScenarioVariable = "CORVANE_SIM";
constexpr const char* kManufacturerName = "Orvalen";
constexpr const char* kProductXL = "DeckXL";
constexpr const char* kProductSL = "DeckSL";
constexpr uint32_t kModelXL = 3;
constexpr uint32_t kModelSL = 6;
constexpr uint32_t kGUIDFixedByte = 0x01;
// The host's own FireWire controller: its GUID is not a unit's.
constexpr int64_t kControllerGUID = 0x0011D1FFFE00A1B2;
constexpr uint32_t kFirstUnitNode = 0xFFC1;   // physical id 0 is the host
constexpr const char* kUIDPrefix = "firewire-audio:";
// Each band of RateBand holds two of these rates.
constexpr double kUnitRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

// The entries between a unit's FireWire device and its audio engine, from the device down.
constexpr const char* kChainClasses[] = {"FireWireDevice", "FireWireUnit", "AVCUnit", "FireWireAudioDriver",
                                         "FireWireAudioDevice"};

// Rates of one band share a clock family; moving between bands restarts the unit.
int RateBand(int hz)
{
    // 44100 to 48000 stays in band 1, while 48000 to 88200 moves from band 1 to band 2.
    return hz <= 48000 ? 1 : hz <= 96000 ? 2 : 3;
}

} // namespace

uint64_t MakeUnitGUID(uint32_t companyId, bool xl, uint16_t serial)
{
    // From the top: 24 bits of company, the fixed byte, 16 bits of model, 16 bits of serial.
    // Company 0xABCDEF, XL, serial 5 gives 0xABCDEF0100030005.
    return (static_cast<uint64_t>(companyId & 0xFFFFFF) << 40) | (static_cast<uint64_t>(kGUIDFixedByte) << 32) |
           (static_cast<uint64_t>(xl ? kModelXL : kModelSL) << 16) | serial;
}

// The GUID is read as signed, so one with its top bit set prints as a negative number.
std::string GUIDDecimal(uint64_t guid)
{
    // The longest result has 20 characters, sign included. to_chars writes no terminator, so
    // result.ptr marks the end.
    char text[24] = {};
    const auto result = std::to_chars(text, text + sizeof text, static_cast<int64_t>(guid));
    return std::string(text, result.ptr);
}

SimWorld::SimWorld(const SimScenario& scenario)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimRegistry::EntrySpec controller;
    controller.className = "FireWireController";
    controller.numbers.emplace_back(kGUIDKey, kControllerGUID);
    mController = mRegistry.Publish(controller);

    uint32_t nextNode = kFirstUnitNode;
    for (const SimScenario::Unit& spec : scenario.units) {
        WorldUnit& unit = mUnits.emplace_back();
        unit.spec = spec;
        unit.guid = MakeUnitGUID(kSimCompanyID, spec.xl, spec.serial);
        // A node id of 0 in the scenario means the next free number, and an explicit id uses none
        // up: 0, 0xFFC5, 0 become 0xFFC1, 0xFFC5, 0xFFC2.
        unit.nodeId = spec.nodeId ? spec.nodeId : nextNode++;
        unit.rate = spec.rate;
    }
    for (WorldUnit& unit : mUnits)
        Publish(unit);
    for (const SimScenario::Device& spec : scenario.devices) {
        SimAudio::DeviceSpec device;
        device.name = spec.name;
        device.uid = spec.uid;
        device.rate = spec.rate;
        device.running = spec.running;
        // These devices get no registry entry and no rate handler.
        mOthers.push_back(mAudio.AddDevice(device));
    }
}

SimWorld::~SimWorld() = default;

SimWorld& SimWorld::Default()
{
    // The initialiser runs once, on the first call, so later changes to the environment variable
    // have no effect.
    static SimWorld world([] {
        SimScenario scenario = SimScenario::BuiltIn();
        if (const char* path = std::getenv(kScenarioVariable); path && *path) {
            std::string error;
            if (SimScenario::Load(path, &scenario, &error) != 0) {
                std::fprintf(stderr, "%s: %s; using the built-in scenario\n", kScenarioVariable, error.c_str());
                // Starts afresh, so nothing a failed load left in the scenario is used.
                scenario = SimScenario::BuiltIn();
            }
        }
        return scenario;
    }());
    return world;
}

size_t SimWorld::UnitCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mUnits.size();
}

// Takes no lock itself; callers hold mMutex. An index out of range throws.
const SimWorld::WorldUnit& SimWorld::At(size_t unit) const
{
    return mUnits.at(unit);
}

uint64_t SimWorld::UnitGUID(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).guid;
}

uint32_t SimWorld::UnitNodeId(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).nodeId;
}

int SimWorld::UnitRate(size_t unit) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return At(unit).rate;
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
    // The chain keeps its old entries after an unplug, so plugged decides, not whether the chain
    // is empty.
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
    // Withdraw resets this to 0, so an unplugged unit has no device.
    return At(unit).audioDevice;
}

std::vector<AudioDeviceID> SimWorld::OtherAudioDevices() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mOthers;
}

// Expects mMutex held and the unit not plugged in. Each entry becomes the parent of the next, with
// the engine last, so front() is the device and back() the engine.
void SimWorld::Publish(WorldUnit& unit)
{
    unit.chain.clear();
    RegistryEntry parent = mController;
    for (const char* className : kChainClasses) {
        SimRegistry::EntrySpec spec;
        spec.className = className;
        spec.parent = parent;
        // Only the FireWire device entry, the first, carries the GUID and node id.
        if (unit.chain.empty()) {
            spec.numbers.emplace_back(kGUIDKey, static_cast<int64_t>(unit.guid));
            spec.numbers.emplace_back(kNodeIDKey, static_cast<int64_t>(unit.nodeId));
        }
        parent = mRegistry.Publish(spec);
        unit.chain.push_back(parent);
    }
    SimRegistry::EntrySpec engine;
    engine.className = kFireWireAudioEngineClass;
    engine.parent = parent;
    engine.text.emplace_back(kManufacturerNameKey, kManufacturerName);
    engine.text.emplace_back(kProductNameKey, unit.spec.xl ? kProductXL : kProductSL);
    unit.chain.push_back(mRegistry.Publish(engine));

    SimAudio::DeviceSpec device;
    device.name = unit.spec.xl ? "Corvane Deck XL" : "Corvane Deck SL";
    device.uid = kUIDPrefix + GUIDDecimal(unit.guid);
    device.rate = unit.rate;
    device.rates.assign(std::begin(kUnitRates), std::end(kUnitRates));
    unit.audioDevice = mAudio.AddDevice(device);
    // The handler keeps the unit's index, not its address, and looks the unit up again on each
    // call.
    const size_t index = static_cast<size_t>(&unit - mUnits.data());
    mAudio.SetRateHandler(unit.audioDevice, [this, index](double hz) { return SetRateFromDriver(index, hz); });
    unit.plugged = true;
}

// With keepEntries the registry entries stay, and the caller must save the front one and terminate
// it, since the next Publish clears the chain.
void SimWorld::Withdraw(WorldUnit& unit, bool keepEntries)
{
    mAudio.RemoveDevice(unit.audioDevice);
    unit.audioDevice = 0;
    if (!keepEntries && !unit.chain.empty())
        mRegistry.Terminate(unit.chain.front());
    unit.plugged = false;
}

void SimWorld::Unplug(size_t unit)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    if (found.plugged)
        Withdraw(found, false);
}

void SimWorld::Replug(size_t unit)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    if (!found.plugged)
        Publish(found);
}

// With newFirst the old and new entries exist side by side for a while; otherwise the old ones go
// before the new ones appear. An unplugged unit is left alone.
void SimWorld::Republish(size_t unit, bool newFirst)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    if (!found.plugged)
        return;
    const RegistryEntry old = found.chain.front();
    Withdraw(found, true);
    if (!newFirst)
        mRegistry.Terminate(old);
    Publish(found);
    if (newFirst)
        mRegistry.Terminate(old);
}

void SimWorld::ChangeUnitRate(size_t unit, int hz)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WorldUnit& found = mUnits.at(unit);
    const bool restart = RateBand(hz) != RateBand(found.rate);
    // Stored after the band comparison, which needs the old rate, and before Republish, which
    // announces the new one. An unplugged unit just keeps it for its next Replug.
    found.rate = hz;
    if (restart)
        Republish(unit);
    else if (found.plugged)
        mAudio.ChangeRate(found.audioDevice, hz);
}

AudioStatus SimWorld::SetRateFromDriver(size_t unit, double hz)
{
    // The driver moves the unit along with it, without a restart.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The cast drops a fraction: 44100.5 is kept as 44100.
    mUnits.at(unit).rate = static_cast<int>(hz);
    return kAudioStatusOK;
}

// Installs the world's registry and audio devices globally and remembers the previous ones. The
// world must outlive this object.
ScopedSimWorld::ScopedSimWorld(SimWorld& world)
    : mPreviousRegistry(SetDeviceRegistry(&world.Registry())), mPreviousAudio(SetAudioDevices(&world.Audio()))
{
}

ScopedSimWorld::~ScopedSimWorld()
{
    // Scopes must end in reverse order of creation, or an outer world's objects would be put back
    // after their scope has ended.
    SetDeviceRegistry(mPreviousRegistry);
    SetAudioDevices(mPreviousAudio);
}

} // namespace platform::sim
