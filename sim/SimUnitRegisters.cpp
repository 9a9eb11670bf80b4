// The simulated unit's registers: what a write does to each, and the test hooks that play the front
// panel and the unit's own state.
#include "sim/SimUnit.h"

#include "protocol/BootLoaderMap.h"
#include "protocol/Registers.h"

#include <algorithm>
#include <string>

namespace platform::sim {

using namespace UnitRegisters;

namespace {

// The clock source register holds the sync status in bits 8 to 15, so a status of 0x02 is stored
// as 0x0200.
constexpr uint32_t kSyncStatusShift = 8;
constexpr uint32_t kSyncStatusMask = 0xFF00;

} // namespace

uint32_t SimUnit::ReadCoefficient(uint32_t id) const
{
    return id < kCoeffCount ? mCoefficients[id] : 0;
}

// Applies the unit's own rules to a write: a register may refuse the value, act on it or simply
// keep it. Like ReadCoefficient it takes no lock, so the caller must hold mMutex. Effect::Restart
// tells the caller that StartRestart has already run.
SimUnit::Effect SimUnit::WriteCoefficient(uint32_t id, uint32_t value)
{
    if (id >= kCoeffCount)
        return Effect::None;
    uint32_t& stored = mCoefficients[id];
    switch (id) {
    case COEFF_VOLUME_KNOB:
    case COEFF_TEST:
    case COEFF_DIGIPS:
        return Effect::None;   // read-only
    case COEFF_SAMPLE_RATE: {
        const int code = static_cast<int>(value);
        // A value with the top bit set turns negative in the cast and is refused here too. A
        // refused code leaves the old rate in place.
        if (code < 1 || code > kOtherRateCode)
            return Effect::None;
        // Compared before the new code is stored, since the old band is lost afterwards. Within a
        // band the rate changes without a restart.
        const bool otherBand = RateBand(code) != RateBand(static_cast<int>(stored));
        stored = value;
        if (!otherBand)
            return Effect::None;
        StartRestart();
        return Effect::Restart;
    }
    case COEFF_CLOCK_SOURCE:
        // The sync status survives the write; all other bits come from the new source value.
        stored = (stored & kSyncStatusMask) | ClockSourceValue(static_cast<int>(value));
        return Effect::None;
    case COEFF_AC3:
    case COEFF_REDUCED_AVC_MODEL: {
        // Both switch the unit's AVC model, which makes it restart.
        const bool wasOn = id == COEFF_AC3 ? stored == 1 : stored != 0;
        // COEFF_AC3 counts as on only at exactly 1, the other at any nonzero value. Writing 2 to
        // COEFF_AC3 while it holds 0 is therefore stored, but restarts nothing.
        const bool on = id == COEFF_AC3 ? value == 1 : value != 0;
        stored = value;
        if (wasOn == on)
            return Effect::None;
        StartRestart();
        return Effect::Restart;
    }
    // Only a written 0 saves. The value itself is not kept in the register.
    case COEFF_SAVE:
        if (value == 0) {
            SaveSettings();
            ++mSaves;
        }
        return Effect::None;
    // Clears the standalone bit in COEFF_DIGIPS, and only for the guard value; the written value
    // is not stored. SetStatusBits locks mMutex again, which works because the mutex is recursive.
    case COEFF_STANDALONE:
        if (value == kStandaloneGuardValue)
            SetStatusBits(kStatusStandalone, false);
        return Effect::None;
    default:
        stored = value;
        return Effect::None;
    }
}

uint32_t SimUnit::Coefficient(uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return ReadCoefficient(id);
}

// Stores the value past the rules of WriteCoefficient: read-only registers can be set, and neither
// a restart nor a save follows.
void SimUnit::SetCoefficient(uint32_t id, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (id < kCoeffCount)
        mCoefficients[id] = value;
}

void SimUnit::TurnKnob(uint8_t position)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    uint32_t& knob = mCoefficients[COEFF_VOLUME_KNOB];
    knob = (knob & ~kKnobMask) | position;
}

// Any nonzero value counts as on, so 2 becomes 0. The id is not checked and must be below
// kCoeffCount.
void SimUnit::Toggle(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mCoefficients[id] = mCoefficients[id] != 0 ? 0 : 1;
}

void SimUnit::PressDim()
{
    Toggle(COEFF_DIM);
}

void SimUnit::PressMute()
{
    Toggle(COEFF_MUTE);
}

bool SimUnit::Dim() const
{
    return Coefficient(COEFF_DIM) != 0;
}

bool SimUnit::Mute() const
{
    return Coefficient(COEFF_MUTE) != 0;
}

void SimUnit::SetStatusBits(uint32_t mask, bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    uint32_t& status = mCoefficients[COEFF_DIGIPS];
    status = on ? (status | mask) : (status & ~mask);
}

void SimUnit::SetRunningLocked(bool on)
{
    SetStatusBits(kStatusRunningLocked, on);
}

void SimUnit::SetWriteOK(bool on)
{
    SetStatusBits(kStatusWriteOK, on);
}

void SimUnit::SetStandalone(bool on)
{
    SetStatusBits(kStatusStandalone, on);
}

bool SimUnit::IsStandalone() const
{
    // The qualified name is needed: inside the class, plain IsStandalone would find this method,
    // not the function that tests the status word.
    return UnitRegisters::IsStandalone(Coefficient(COEFF_DIGIPS));
}

void SimUnit::SetLockField(LockInput input, uint32_t field)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int shift = LockShift(input);
    uint32_t& status = mCoefficients[COEFF_DIGIPS];
    // The field is masked before it is shifted, so surplus bits cannot spill into the lock field
    // of another input.
    status = (status & ~(kLockFieldMask << shift)) | ((field & kLockFieldMask) << shift);
}

void SimUnit::SetSyncStatus(uint8_t status)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    uint32_t& clock = mCoefficients[COEFF_CLOCK_SOURCE];
    clock = (clock & ~kSyncStatusMask) | (static_cast<uint32_t>(status) << kSyncStatusShift);
}

std::string SimUnit::Name() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    PackedName words{};
    std::copy(mCoefficients.begin() + COEFF_NAME, mCoefficients.begin() + COEFF_NAME + COEFF_NAME_COUNT,
              words.begin());
    // The string ends at the first zero character. It is copied before the temporary that
    // UnpackName returned goes away.
    return UnpackName(words).data();
}

uint32_t SimUnit::FirmwareVersion() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBootInfo[bootloader::kBootInfoVersionWord];
}

// Sets the configuration as well as the boot info, because StartRestart copies
// mConfig.firmwareVersion over the boot info word.
void SimUnit::SetFirmwareVersion(uint32_t version)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mConfig.firmwareVersion = version;
    mBootInfo[bootloader::kBootInfoVersionWord] = version;
    SaveFirmwareVersion();
}

uint32_t SimUnit::BootInfoWord(uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return index < bootloader::kBootInfoWords ? mBootInfo[index] : 0;
}

// An index past the end is ignored. A version word set here lasts only until the next restart,
// which overwrites it.
void SimUnit::SetBootInfoWord(uint32_t index, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (index < bootloader::kBootInfoWords)
        mBootInfo[index] = value;
}

} // namespace platform::sim
