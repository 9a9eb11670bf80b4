// The simulated unit: its identity, the transfers the backend sees (pacing, scripts, the trace) and the
// address spaces behind them.
#include "sim/SimUnit.h"

#include "platform/Clock.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "protocol/Registers.h"
#include "sim/SimBootLoader.h"

#include <algorithm>

namespace platform::sim {

using namespace UnitRegisters;

namespace {

// Serves bus transfers against an in-memory set of registers, with delays, failures and restarts
// that can be injected. A read or write goes through Pace with the lock free, then under mMutex
// through Begin, which decides whether it may proceed, ReadBytes or WriteBytes, which route it by
// address, and Record, which takes the outcome, failed or not. Writes carry an Effect out of the
// locked part to Finish, so the restart callback runs unlocked. Begin, Record, SpaceFor, ReadBytes
// and WriteBytes take no lock themselves and rely on the caller holding mMutex.
constexpr uint32_t kTestRegisterValue = 0x00C0FFEE;
constexpr uint32_t kCoeffSpaceBytes = 4 * kCoeffCount;
constexpr const char* kDefaultNameXL = "Deck XL";
constexpr const char* kDefaultNameSL = "Deck SL";

} // namespace

SimUnit::SimUnit() : SimUnit(Config{}) {}

SimUnit::SimUnit(const Config& config) : mConfig(config), mCoefficients(kCoeffCount, 0)
{
    // The order matters: the company id goes into the GUID, and the GUID picks the default state
    // folder, so each must be settled before the next.
    if (mConfig.companyId == 0)
        mConfig.companyId = UnitIdentity::kCompanyId;
    const uint32_t modelField = mConfig.xl ? UnitIdentity::kModelFieldXL : UnitIdentity::kModelFieldSL;
    mGuid = UnitIdentity::MakeUnitGuid(mConfig.serial, modelField, mConfig.companyId);
    if (mConfig.stateDir.empty())
        mConfig.stateDir = UnitStateDir(mGuid);
    // No state folder (no home folder): the unit's state lives in memory only.
    if (mConfig.stateDir.empty())
        mConfig.persistent = false;
    if (mConfig.name.empty())
        mConfig.name = mConfig.xl ? kDefaultNameXL : kDefaultNameSL;

    // These starting values must precede LoadState, which overwrites those the settings file
    // holds; a saved sample rate therefore wins over Config::rateCode. BuildBootInfo comes last
    // because LoadState may replace the firmware version it copies.
    mCoefficients[COEFF_SAMPLE_RATE] = static_cast<uint32_t>(mConfig.rateCode);
    mCoefficients[COEFF_OUTPUT_LINK] = kLinkWordUnlinked;
    mCoefficients[COEFF_TEST] = kTestRegisterValue;
    mCoefficients[COEFF_CLOCK_SOURCE] = ClockSourceValue(kSyncInternal);
    mCoefficients[COEFF_DIGIPS] = kStatusRunningLocked | kStatusWriteOK;
    const PackedName name = PackName(mConfig.name);
    std::copy(name.begin(), name.end(), mCoefficients.begin() + COEFF_NAME);
    LoadState();
    BuildBootInfo();
}

SimUnit::~SimUnit() = default;

SimTransfer SimUnit::NewTransfer(TransferKind kind, uint16_t addressHi, uint32_t addressLo, uint32_t value)
{
    SimTransfer transfer;
    transfer.kind = kind;
    transfer.addressHi = addressHi;
    transfer.addressLo = addressLo;
    transfer.value = value;
    transfer.timeUs = platform::GetClock().NowUs();
    return transfer;
}

uint64_t SimUnit::Guid() const
{
    return mGuid;
}

uint32_t SimUnit::NodeId() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mConfig.nodeId;
}

void SimUnit::SetNodeId(uint32_t nodeId)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mConfig.nodeId = nodeId;
}

bool SimUnit::IsXL() const
{
    return mConfig.xl;
}

int SimUnit::RateCode() const
{
    // Read from the register, not from Config::rateCode, so it follows a rate restored from the
    // settings file.
    return static_cast<int>(Coefficient(COEFF_SAMPLE_RATE));
}

int SimUnit::RateHz() const
{
    return CodeToRate(RateCode());
}

uint32_t SimUnit::CompanyId() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mConfig.companyId;
}

void SimUnit::SetCompanyId(uint32_t companyId)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mConfig.companyId = companyId & 0xFFFFFF;
}

const std::string& SimUnit::StateDir() const
{
    return mConfig.stateDir;
}

// Copies the latency under the lock and sleeps after releasing it, so other threads can use the
// unit meanwhile. Callers must not hold mMutex: it is recursive, so it would stay locked during
// the sleep.
void SimUnit::Pace() const
{
    uint64_t latency = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        latency = mLatencyUs;
    }
    if (latency > 0)
        platform::GetClock().SleepUs(latency);
}

// Decides a transfer's fate before any register is touched: a matching script comes first, then a
// restart in progress, then a disabled capability. A kind with no capability entry counts as
// working.
IOReturn SimUnit::Begin(TransferKind kind, uint16_t addressHi, uint32_t addressLo)
{
    for (auto& script : mScripts) {
        // A spent entry stays in the list with 0 and no longer matches. With count 2 it goes 2, 1,
        // 0 and the third transfer falls through; kAlways is -1, so it is never decremented.
        if (script.kind != kind || script.remaining == 0)
            continue;
        if (!script.anyAddress && (script.addressHi != addressHi || script.addressLo != addressLo))
            continue;
        if (script.remaining > 0)
            --script.remaining;
        return script.result;
    }
    if (platform::GetClock().NowUs() < mRestartUntilUs)
        return mRestartAnswer;
    auto capability = mCapabilities.find(kind);
    if (capability != mCapabilities.end() && !capability->second)
        return kIOReturnError;
    return kIOReturnSuccess;
}

void SimUnit::Record(SimTransfer transfer)
{
    if (mConfig.trace)
        mTrace.push_back(std::move(transfer));
}

// Call this only after mMutex is released: the callback may take other locks, and holding the
// unit's meanwhile could deadlock with another thread.
void SimUnit::Finish(Effect effect)
{
    if (effect == Effect::Restart && onRestart)
        onRestart(*this);
}

IOReturn SimUnit::Open()
{
    Pace();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimTransfer transfer = NewTransfer(TransferKind::Open);
    transfer.result = Begin(TransferKind::Open, 0, 0);
    const IOReturn result = transfer.result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimUnit::ReadQuadlet(uint16_t addressHi, uint32_t addressLo, uint32_t* value)
{
    // A null pointer is refused before Pace and Begin, so it costs no latency, uses up no script
    // and leaves no trace entry.
    if (!value)
        return kIOReturnError;
    Pace();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimTransfer transfer = NewTransfer(TransferKind::QuadletRead, addressHi, addressLo);
    IOReturn result = Begin(TransferKind::QuadletRead, addressHi, addressLo);
    // Checked after Begin, so a script's answer takes precedence and a misaligned quadlet is still
    // recorded as a failure.
    if (result == kIOReturnSuccess && addressLo % 4 != 0)
        result = kIOReturnError;
    uint8_t bytes[4] = {};
    if (result == kIOReturnSuccess)
        result = ReadBytes(addressHi, addressLo, bytes, sizeof bytes);
    // The caller's value changes only on success. The bytes are taken as big-endian whatever the
    // region: the little-endian boot word 0x01040118 arrives as 18 01 04 01 and yields 0x18010401.
    if (result == kIOReturnSuccess) {
        *value = LoadBE32(bytes);
        transfer.value = *value;
    }
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimUnit::WriteQuadlet(uint16_t addressHi, uint32_t addressLo, uint32_t value)
{
    Pace();
    Effect effect = Effect::None;
    IOReturn result = kIOReturnSuccess;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        SimTransfer transfer = NewTransfer(TransferKind::QuadletWrite, addressHi, addressLo, value);
        result = Begin(TransferKind::QuadletWrite, addressHi, addressLo);
        if (result == kIOReturnSuccess && addressLo % 4 != 0)
            result = kIOReturnError;
        uint8_t bytes[4] = {};
        StoreBE32(bytes, value);
        if (result == kIOReturnSuccess)
            result = WriteBytes(addressHi, addressLo, bytes, sizeof bytes, effect);
        transfer.result = result;
        Record(std::move(transfer));
    }
    Finish(effect);
    return result;
}

IOReturn SimUnit::ReadBlock(uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length)
{
    if (!data && length > 0)
        return kIOReturnError;
    Pace();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SimTransfer transfer = NewTransfer(TransferKind::BlockRead, addressHi, addressLo);
    // Reading into a temporary leaves the caller's buffer untouched on failure, and the same bytes
    // can then be moved into the trace.
    std::vector<uint8_t> bytes(length);
    IOReturn result = Begin(TransferKind::BlockRead, addressHi, addressLo);
    if (result == kIOReturnSuccess)
        result = ReadBytes(addressHi, addressLo, bytes.data(), length);
    if (result == kIOReturnSuccess) {
        std::copy(bytes.begin(), bytes.end(), data);
        transfer.data = std::move(bytes);
    }
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimUnit::WriteBlock(uint16_t addressHi, uint32_t addressLo, const uint8_t* data, uint32_t length)
{
    if (!data && length > 0)
        return kIOReturnError;
    Pace();
    Effect effect = Effect::None;
    IOReturn result = kIOReturnSuccess;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        SimTransfer transfer = NewTransfer(TransferKind::BlockWrite, addressHi, addressLo);
        transfer.data.assign(data, data + length);
        result = Begin(TransferKind::BlockWrite, addressHi, addressLo);
        if (result == kIOReturnSuccess)
            result = WriteBytes(addressHi, addressLo, data, length, effect);
        transfer.result = result;
        Record(std::move(transfer));
    }
    Finish(effect);
    return result;
}

// Picks the first added space that claims the whole range. ReadBytes and WriteBytes ask here
// first, so a space can take over addresses the unit would otherwise serve. The pointer is
// borrowed; mSpaces keeps ownership.
SimAddressSpace* SimUnit::SpaceFor(uint16_t addressHi, uint32_t addressLo, uint32_t length) const
{
    for (const auto& space : mSpaces)
        if (space->Claims(addressHi, addressLo, length))
            return space.get();
    return nullptr;
}

IOReturn SimUnit::ReadBytes(uint16_t addressHi, uint32_t addressLo, uint8_t* data, uint32_t length)
{
    if (SimAddressSpace* space = SpaceFor(addressHi, addressLo, length))
        return space->Read(*this, addressHi, addressLo, data, length);
    // Summed in 64 bits so that the end cannot wrap: 0xFFFFFFFC plus 8 gives 0x100000004, where 32
    // bits would give 4 and pass the bound below.
    const uint64_t end = static_cast<uint64_t>(addressLo) + length;
    if (addressHi == kCoeffAddressHi && end <= kCoeffSpaceBytes) {
        if (addressLo % 4 != 0 || length % 4 != 0)
            return kIOReturnError;
        // Coefficient ids are word indexes, so byte address 336 is coefficient 84; each value goes
        // out big-endian.
        for (uint32_t i = 0; i < length / 4; ++i)
            StoreBE32(data + 4 * i, ReadCoefficient(addressLo / 4 + i));
        return kIOReturnSuccess;
    }
    if (addressHi == bootloader::kAddressHi && addressLo >= bootloader::kBootInfoAddress
        && end <= static_cast<uint64_t>(bootloader::kBootInfoAddress) + bootloader::kBootInfoSize) {
        // The whole block is laid out in little-endian words first and the requested slice copied
        // from it, so any start and length inside the block work, aligned or not.
        uint8_t block[bootloader::kBootInfoSize];
        for (uint32_t i = 0; i < bootloader::kBootInfoWords; ++i)
            StoreLE32(block + 4 * i, mBootInfo[i]);
        const uint8_t* from = block + (addressLo - bootloader::kBootInfoAddress);
        std::copy(from, from + length, data);
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

IOReturn SimUnit::WriteBytes(uint16_t addressHi, uint32_t addressLo, const uint8_t* data, uint32_t length,
                             Effect& effect)
{
    if (SimAddressSpace* space = SpaceFor(addressHi, addressLo, length))
        return space->Write(*this, addressHi, addressLo, data, length);
    // Restart is sticky: a later register that returns None does not cancel it, and one Finish
    // call after the last write covers the whole block.
    auto apply = [&](uint32_t id, uint32_t value) {
        if (WriteCoefficient(id, value) == Effect::Restart)
            effect = Effect::Restart;
    };
    if (addressHi == kBlockListAddressHi && addressLo == kBlockListAddressLo) {
        if (length % kPairBytes != 0)
            return kIOReturnError;
        // All ids are checked before the first write, so one bad id rejects the list with no
        // register changed.
        for (uint32_t i = 0; i < length; i += kPairBytes)
            if (LoadBE32(data + i) >= kCoeffCount)
                return kIOReturnError;
        for (uint32_t i = 0; i < length; i += kPairBytes)
            apply(LoadBE32(data + i), LoadBE32(data + i + 4));
        return kIOReturnSuccess;
    }
    const uint64_t end = static_cast<uint64_t>(addressLo) + length;
    if (addressHi == kCoeffAddressHi && end <= kCoeffSpaceBytes) {
        if (addressLo % 4 != 0 || length % 4 != 0)
            return kIOReturnError;
        for (uint32_t i = 0; i < length / 4; ++i)
            apply(addressLo / 4 + i, LoadBE32(data + 4 * i));
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

int SimUnit::Saves() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mSaves;
}

void SimUnit::SetCapability(TransferKind kind, bool works)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mCapabilities[kind] = works;
}

void SimUnit::Script(TransferKind kind, IOReturn result, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Entries are tried in the order added, so an earlier matching script wins until it is spent.
    // The zero addresses are placeholders, ignored when anyAddress is set.
    mScripts.push_back(ScriptEntry{kind, true, 0, 0, result, count});
}

void SimUnit::Script(TransferKind kind, uint16_t addressHi, uint32_t addressLo, IOReturn result, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mScripts.push_back(ScriptEntry{kind, false, addressHi, addressLo, result, count});
}

void SimUnit::ClearScripts()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mScripts.clear();
}

void SimUnit::SetLatencyUs(uint64_t us)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mLatencyUs = us;
}

void SimUnit::SetAVCResponseLimit(uint32_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mAVCResponseLimit = bytes;
}

void SimUnit::AddAddressSpace(std::shared_ptr<SimAddressSpace> space)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (space)
        mSpaces.push_back(std::move(space));
}

std::vector<SimTransfer> SimUnit::Trace() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Returns a copy, so the caller can walk it while other threads go on recording.
    return mTrace;
}

void SimUnit::ClearTrace()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTrace.clear();
}

void SimUnit::SetTracing(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mConfig.trace = on;
}

bool SimUnit::IsTracing() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mConfig.trace;
}

} // namespace platform::sim
