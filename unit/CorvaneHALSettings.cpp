// The unit manager's settings: the closing transfer wrappers, sample rate and its bands, clock and lock,
// the modes that switch the unit's AVC model, the unit's name, the save request and the firmware version.
#include "unit/CorvaneHAL.h"

#include "platform/Clock.h"
#include "platform/IOReturn.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "protocol/Registers.h"
#include "unit/DebugLog.h"
#include "unit/kvAVC.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Milliseconds that SaveToCnE() blocks its caller after each save request, whether or not the
// write succeeded.
constexpr uint64_t kSaveWaitMs = 100;  // the unit is busy writing its flash

// The %08X conversions in the log need an unsigned argument. The cast wraps modulo 2^32, so
// kFailed (-1) prints as 0xFFFFFFFF.
unsigned Hex(int error)
{
    return static_cast<unsigned>(error);
}

} // namespace

// The member pointer picks the read or the write, so both directions share one error policy.
// `name` is used only in the log line. After a nonzero result the unit is closed, so callers must
// not go on as if it were still open.
int CorvaneHAL::TransferOrClose(const char* name, int (kvAVC::*transfer)(CoeffValue*, uint32_t),
                                CoeffValue* values, uint32_t count)
{
    if (!mOpen || !mAVC)
        return kFailed;
    // Kept in a local so that the caller gets the transfer's own error even though Close() runs
    // before the return.
    const int result = (mAVC->*transfer)(values, count);
    if (result != 0) {
        DebugLog::Printf("CorvaneHAL::%s() failed 0x%08X- Closing...\n", name, Hex(result));
        Close();
    }
    return result;
}

bool CorvaneHAL::SetValues(CoeffValue* values, uint32_t count)
{
    return TransferOrClose("SetValues", &kvAVC::SetValues, values, count) == 0;
}

bool CorvaneHAL::SetValue(CoeffValue value)
{
    // `value` is this call's own copy, so its address stays good for the whole transfer and the
    // caller's pair is untouched.
    return SetValues(&value, 1);
}

int CorvaneHAL::GetValues(CoeffValue* values, uint32_t count)
{
    return TransferOrClose("GetValues", &kvAVC::GetValues, values, count);
}

int CorvaneHAL::GetValue(CoeffValue& value)
{
    return GetValues(&value, 1);
}

// Writes the new rate, has the unit save it, records it as the target for the next open and
// closes. True means the unit took the rate, not that it is running at it: that waits for the next
// open.
bool CorvaneHAL::SetSampleRate(int hz)
{
    if (!mOpen)
        return false;
    // Whole rates convert to float exactly at this size, so 48000 matches 48000.0f and the
    // equality test is reliable.
    if (static_cast<float>(hz) == mSampleRate) {
        DebugLog::Printf("CorvaneHAL::SetSampleRate(%d) - already at this rate\n", hz);
        return true;
    }
    DebugLog::Printf("CorvaneHAL::SetSampleRate(%d)\n", hz);
    char text[80];
    std::snprintf(text, sizeof text, "Setting sample rate to %d Hz, please wait...", hz);
    SetStatusText(text);
    const int code = RateToCode(hz);
    if (!mAVC) {
        DebugLog::Printf("mAVC == NULL SetSampleRate(%d), bad.\n", hz);
        return false;
    }
    // WriteDirect() never closes by itself, unlike SetValue(), so this branch has to close. That
    // lets it log a bus generation error apart from the others.
    if (const int result = WriteDirect(COEFF_SAMPLE_RATE, static_cast<uint32_t>(code)); result != 0) {
        if (result == kIOReturnBusGeneration) {
            DebugLog::Printf("mAVC->SetValue failed in SetSampleRate(%d), VHPD_STATUS_INVALID_GEN_COUNT\n", hz);
        } else {
            DebugLog::Printf("mAVC->SetValue failed in SetSampleRate(%d), ", hz);
            DebugLog::Printf("error 0x%08X - Closing...\n", Hex(result));
        }
        Close();
        return false;
    }
    // Must come before Close(), because SaveToCnE() returns at once when the unit is not open.
    SaveToCnE();
    mTargetRate = static_cast<float>(hz);
    // A change of band makes the unit switch models, so the stopwatch starts and opening is barred
    // for now. Within a band the unit is closed too, but mMayOpen is left as it was.
    if (SampleRateChangeWouldSwitchBands(code)) {
        DebugLog::Printf("Switching AVC models...\n");
        StartReconnectWait();
        mMayOpen = false;
    }
    Close();
    return true;
}

// Compares bands, not codes: two different rates in the same band give false. The current side
// comes from mSampleRate, so ask before that field takes the new rate.
bool CorvaneHAL::SampleRateChangeWouldSwitchBands(int code)
{
    // A rate outside the table has code 7, which makes a band of its own.
    const int current = UnitRegisters::RateBand(RateToCode(static_cast<int>(mSampleRate)));
    const int next = UnitRegisters::RateBand(code);
    DebugLog::Printf("SampleRateChangeWouldSwitchBands() - cur: %d ", current);
    DebugLog::Printf("new: %d\n", next);
    return current != next;
}

bool CorvaneHAL::SetSyncSource(int code)
{
    if (!mOpen)
        return false;
    // A string_view need not end in a NUL, hence the explicit length in the format.
    const std::string_view name = UnitRegisters::SyncSourceLogName(code);
    DebugLog::Printf("SetSyncSource(%.*s)\n ", static_cast<int>(name.size()), name.data());
    // Compared with the remembered code, not with the unit's register; GetSyncSource() refreshes
    // that code from the unit.
    if (code == mSyncSource) {
        DebugLog::Printf("already set\n");
        return true;
    }
    mSyncSource = code;
    if (SetValue({COEFF_CLOCK_SOURCE, UnitRegisters::ClockSourceValue(code)}))
        return true;
    DebugLog::Printf("SetValue failed in SetSyncSource()\n");
    return false;
}

// When the read fails the last remembered code is returned, so the result alone does not show that
// the unit answered. A failed transfer also closes the unit.
int CorvaneHAL::GetSyncSource()
{
    CoeffValue pair{COEFF_CLOCK_SOURCE, 0xFFFFFFFF};
    if (GetValue(pair) == 0)
        mSyncSource = UnitRegisters::ClockSourceCode(pair.value);
    return mSyncSource;
}

int CorvaneHAL::GetSyncStatus()
{
    CoeffValue pair{COEFF_CLOCK_SOURCE, 0};
    if (GetValue(pair) != 0)
        return -1;
    return UnitRegisters::SyncStatus(pair.value);
}

// Polls the status directly, so a failed read does not close the unit; the last good mStatus is
// judged instead. The general lock must hold first, then the lock of the input chosen as clock
// source.
bool CorvaneHAL::IsLocked()
{
    if (!mOpen)
        return false;
    if (mAVC) {
        uint32_t status = mStatus;
        if (ReadDirect(COEFF_DIGIPS, &status) == 0)
            mStatus = status;
    }
    if (!UnitRegisters::IsRunningLocked(mStatus))
        return false;
    switch (mSyncSource) {
    case UnitRegisters::kSyncSPDIF:
        return UnitRegisters::IsInputLocked(mStatus, UnitRegisters::LockInput::SPDIF);
    case UnitRegisters::kSyncADAT1:
        return UnitRegisters::IsInputLocked(mStatus, UnitRegisters::LockInput::ADAT1);
    case UnitRegisters::kSyncADAT2:
        return UnitRegisters::IsInputLocked(mStatus, UnitRegisters::LockInput::ADAT2);
    // Any other source, including the initial -1, has no input of its own to check, so the general
    // lock decides.
    default:
        return true;
    }
}

void CorvaneHAL::SetAC3Passthrough(bool on)
{
    if (!mOpen || on == mAC3)
        return;
    const char* word = on ? "Enabling " : "Disabling ";
    SetStatusText(std::string(word) + " AC3 passthrough, please wait...");
    DebugLog::Printf("%s AC3 passthrough, please wait... ", word);
    // On failure SetValue() has already closed the unit, and mAC3 keeps its old value.
    if (!SetValue({COEFF_AC3, on ? 1u : 0u})) {
        DebugLog::Printf("FAILED!\n");
        return;
    }
    mAC3 = on;
    DebugLog::Printf("OK\n");
    Close();
    StartReconnectWait();
    // Tries to reopen the same unit straight away. The result is ignored; the stopwatch started
    // just before covers a unit that is not back yet.
    Open(mGUID);
}

void CorvaneHAL::SetReducedAVCModel(bool on)
{
    if (!mOpen || on == mReducedAVCModel)
        return;
    DebugLog::Printf("SetReducedAVCModel(%s) ", on ? "true" : "false");
    // The text is the reverse of the flag: turning the reduced model on disables the ADAT inputs.
    SetStatusText(std::string(on ? "Disabling " : "Enabling ") + " ADAT inputs, please wait...");
    if (!SetValue({COEFF_REDUCED_AVC_MODEL, on ? 1u : 0u})) {
        DebugLog::Printf("FAILED!\n");
        return;
    }
    DebugLog::Printf("ok\n");
    Close();
    StartReconnectWait();
    // Unlike the AC3 switch, nothing is reopened here: opening stays barred while the unit changes
    // its model.
    mMayOpen = false;
    mReducedAVCModel = on;
}

void CorvaneHAL::SetTrackMode(bool tracking)
{
    // Fails when closed too, so mTrackMode changes only after the unit has accepted the value.
    if (!SetValue({COEFF_TRACK_MODE, tracking ? 1u : 0u}))
        return;
    mTrackMode = tracking;
    SaveToCnE();
}

bool CorvaneHAL::SetHardwareMonitoring(bool on)
{
    return SetValue({COEFF_HW_MONITORING, on ? UnitRegisters::kMonitoringOn : 0u});
}

bool CorvaneHAL::GetHardwareMonitoring()
{
    CoeffValue pair{COEFF_HW_MONITORING, 0};
    // Any nonzero register value counts as on; a failed read reports off.
    return GetValue(pair) == 0 && pair.value != 0;
}

bool CorvaneHAL::SetDim(bool on)
{
    return SetValue({COEFF_DIM, on ? 1u : 0u});
}

bool CorvaneHAL::SetMute(bool on)
{
    return SetValue({COEFF_MUTE, on ? 1u : 0u});
}

bool CorvaneHAL::GetUnitName(uint64_t guid, char* name, size_t size)
{
    if (!name || size == 0)
        return false;
    name[0] = 0;
    // Goes through the device list rather than mAVC, so units that are not open can be named, and
    // a failed read here leaves the current unit open.
    kvAVC* avc = mDeviceList ? mDeviceList->OpenAVC(guid) : nullptr;
    if (!avc || size < kUnitNameBytes)
        return false;
    std::memset(name, 0, kUnitNameBytes);
    CoeffValue pairs[COEFF_NAME_COUNT];
    for (uint32_t k = 0; k < COEFF_NAME_COUNT; ++k)
        pairs[k] = {COEFF_NAME + k, 0};
    if (avc->GetValues(pairs, COEFF_NAME_COUNT) != 0) {
        DebugLog::Printf(" - FAILED!\n");
        return false;
    }
    UnitRegisters::PackedName words{};
    for (uint32_t k = 0; k < COEFF_NAME_COUNT; ++k)
        words[k] = pairs[k].value;
    const UnitRegisters::UnpackedName unpacked = UnitRegisters::UnpackName(words);
    std::memcpy(name, unpacked.data(), kUnitNameBytes);
    name[kUnitNameBytes - 1] = 0;
    DebugLog::Printf(" - OK - %s\n", name);
    return true;
}

bool CorvaneHAL::GetUnitDisplayName(uint64_t guid, char* name, size_t size)
{
    char unitName[kUnitNameBytes] = {};
    if (!GetUnitName(guid, unitName, sizeof unitName)) {
        if (name && size > 0)
            name[0] = 0;
        return false;
    }
    if (!name || size == 0)
        return false;
    // Pads the serial to at least four digits: 42 gives "(0042)", 12345 gives "(12345)". The
    // longest result is 16 + 2 + 5 + 1 characters plus the NUL, 25 bytes; a smaller buffer gets a
    // cut text.
    std::snprintf(name, size, "%s (%4.4u)", unitName, static_cast<unsigned>(UnitIdentity::GuidSerial(guid)));
    return true;
}

bool CorvaneHAL::SetUnitName(const char* text)
{
    if (!mOpen)
        return false;
    // The scan stops after 17 bytes, so a long text is never read to its end. Null is treated as
    // an empty name.
    const std::string_view name(text ? text : "", text ? strnlen(text, kUnitNameBytes) : 0);
    const UnitRegisters::PackedName words = UnitRegisters::PackName(name);
    CoeffValue pairs[COEFF_NAME_COUNT];
    for (uint32_t k = 0; k < COEFF_NAME_COUNT; ++k)
        pairs[k] = {COEFF_NAME + k, words[k]};
    if (!SetValues(pairs, COEFF_NAME_COUNT))
        return false;
    SaveToCnE();
    ShowReadyStatus();
    return true;
}

void CorvaneHAL::SaveToCnE()
{
    if (!mOpen)
        return;
    DebugLog::Printf("CorvaneHAL::SaveToCnE() ");
    // A direct write, so a refused save does not close the unit.
    const int result = WriteDirect(COEFF_SAVE, 0);
    platform::GetClock().SleepMs(kSaveWaitMs);
    if (result != 0)
        DebugLog::Printf("failed (0x%08X) - but do we care?\n", Hex(result));
    else
        DebugLog::Printf("ok\n");
}

const uint32_t* CorvaneHAL::GetBCDInfo()
{
    DebugLog::Printf("CorvaneHAL::GetBCDInfo() ");
    if (!mAVC) {
        DebugLog::Printf("mAVC == NULL, failed\n");
        return nullptr;
    }
    if (!mAVC->mValid) {
        DebugLog::Printf("mAVC ok, but BCD invalid\n");
        return nullptr;
    }
    DebugLog::Printf("ok\n");
    // Points into the command layer, which the unit's record owns. Don't keep it beyond the life
    // of that record.
    return mAVC->mBootInfo;
}

// The three outputs are written even on failure, then from a value-initialised version, so none of
// the pointers may be null. Check the return value before using them.
bool CorvaneHAL::GetFirmwareVersion(uint32_t* build, uint32_t* major, uint32_t* minor)
{
    const uint32_t* info = GetBCDInfo();
    const UnitRegisters::FirmwareVersion version =
        info ? UnitRegisters::DecodeFirmwareVersion(info[bootloader::kBootInfoVersionWord])
             : UnitRegisters::FirmwareVersion{};
    *build = version.build;
    *major = version.major;
    *minor = version.minor;
    return info != nullptr;
}
