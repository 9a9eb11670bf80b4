// The simulated boot loader on the bus: each read and write is checked against faults, availability
// and the mailbox's addresses, then traced.
#include "sim/SimBootLoader.h"

#include "platform/Clock.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "sim/SimUnit.h"
#include "sim/UnderLock.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::sim {

namespace {

uint64_t NowUs()
{
    return GetClock().NowUs();
}

} // namespace

// With an empty stateDir the folder comes from UnitStateDir, so a version stored there by an
// earlier accepted update is picked up again. mUnit stays null, which makes VersionLocked report
// mVersion.
SimBootLoader::SimBootLoader(uint64_t guid, std::string stateDir)
    : mGuid(guid), mStateDir(stateDir.empty() ? UnitStateDir(guid) : std::move(stateDir))
{
    mModelId = UnitIdentity::ModelIdForGuid(guid);
    mVersion = ReadFirmwareVersionFile(mStateDir, kSimDefaultFirmwareVersion);
}

// The unit must not be null, as its GUID and folder are read at once. Members initialise in
// declaration order, so both reads happen before mUnit takes the pointer.
SimBootLoader::SimBootLoader(std::shared_ptr<SimUnit> unit)
    : mGuid(unit->Guid()), mStateDir(unit->StateDir()), mUnit(std::move(unit))
{
    mModelId = UnitIdentity::ModelIdForGuid(mGuid);
}

uint32_t SimBootLoader::VersionLocked() const
{
    // A bound loader and its unit are one: whatever version the unit holds is the one it reports.
    return mUnit ? mUnit->FirmwareVersion() : mVersion;
}

// The checks run in a fixed order and the first failure wins: injected fault, high address half,
// time off the bus. On failure the caller gets a size of 0, while the trace keeps the length that
// was asked for.
IOReturn SimBootLoader::Read(const FireWireAddress& address, void* buffer, uint32_t& size)
{
    std::lock_guard lock(mMutex);
    SimBootTransfer transfer{SimBootTransfer::Read, NowUs(), address.addressLo, size, kIOReturnSuccess, {}};
    // The hook runs with mMutex held, and that mutex is not recursive, so a hook must not call
    // back into this object's locking methods.
    IOReturn result = mFault ? mFault(transfer) : kIOReturnSuccess;
    if (result == kIOReturnSuccess && address.addressHi != bootloader::kAddressHi)
        result = kIOReturnError;
    if (result == kIOReturnSuccess && Unavailable())
        result = kIOReturnTimeout;
    if (result == kIOReturnSuccess) {
        // A response that has become due is moved into mResponse first, so this very read can
        // return it. With a latency of 5000 us, a poll after 4999 us still gets the old bytes.
        CommitResponse();
        result = ReadLocked(address.addressLo, static_cast<uint8_t*>(buffer), size);
    }
    if (result != kIOReturnSuccess)
        size = 0;
    else if (address.addressLo == bootloader::kBootInfoAddress || address.addressLo == bootloader::kResponseAddress)
        transfer.bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimBootLoader::Write(const FireWireAddress& address, const void* buffer, uint32_t& size)
{
    std::lock_guard lock(mMutex);
    SimBootTransfer transfer{SimBootTransfer::Write, NowUs(), address.addressLo, size, kIOReturnSuccess, {}};
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // The request is copied before the hook runs, so the hook can choose by command and the trace
    // keeps even a failed request.
    if (address.addressLo == bootloader::kRequestAddress)
        transfer.bytes.assign(bytes, bytes + size);
    IOReturn result = mFault ? mFault(transfer) : kIOReturnSuccess;
    if (result == kIOReturnSuccess && address.addressHi != bootloader::kAddressHi)
        result = kIOReturnError;
    if (result == kIOReturnSuccess && Unavailable())
        result = kIOReturnTimeout;
    if (result == kIOReturnSuccess) {
        // An earlier response that is already due is published now, because Answer would otherwise
        // overwrite it in mPending.
        CommitResponse();
        result = WriteLocked(address.addressLo, bytes, size);
    }
    if (result != kIOReturnSuccess)
        size = 0;
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

IOReturn SimBootLoader::ReadLocked(uint32_t addressLo, uint8_t* buffer, uint32_t size) const
{
    // A read must start exactly at the block or the response. It may be shorter than either, but
    // not longer.
    if (addressLo == bootloader::kBootInfoAddress && size <= bootloader::kBootInfoSize) {
        std::memcpy(buffer, BootInfoLocked().data(), size);
        return kIOReturnSuccess;
    }
    if (addressLo == bootloader::kResponseAddress && size <= bootloader::kRecordSize) {
        std::memcpy(buffer, mResponse.data(), size);
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

IOReturn SimBootLoader::WriteLocked(uint32_t addressLo, const uint8_t* buffer, uint32_t size)
{
    // Only a whole record is taken, as HandleRequest reads its fields without knowing a length.
    // Success here means delivered; a rejection shows in the response's status.
    if (addressLo == bootloader::kRequestAddress && size == bootloader::kRecordSize) {
        HandleRequest(buffer);
        return kIOReturnSuccess;
    }
    if (addressLo == bootloader::kRequestDataAddress && size <= bootloader::kRequestDataWindow) {
        // Each write starts again at the front of the window. Bytes beyond mDataLength are left
        // over from earlier writes.
        std::memcpy(mData.data(), buffer, size);
        mDataLength = size;
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

bool SimBootLoader::Unavailable() const
{
    // The end time itself counts as available: a restart at 2,000,000 us with the default
    // 1,500,000 us ends at 3,500,000 us.
    return NowUs() < mUnavailableUntilUs;
}

void SimBootLoader::Record(SimBootTransfer transfer)
{
    if (mTraceEnabled)
        mTrace.push_back(std::move(transfer));
}

uint32_t SimBootLoader::ModelId() const
{
    return LoadUnderLock(mMutex, mModelId);
}

uint32_t SimBootLoader::FirmwareVersion() const
{
    std::lock_guard lock(mMutex);
    return VersionLocked();
}

bool SimBootLoader::InBootLoader() const
{
    return LoadUnderLock(mMutex, mInBootLoader);
}

std::array<uint8_t, bootloader::kBootInfoSize> SimBootLoader::BootInfoBlock() const
{
    std::lock_guard lock(mMutex);
    return BootInfoLocked();
}

std::vector<uint8_t> SimBootLoader::FirmwareStore() const
{
    return LoadUnderLock(mMutex, mFirmware);
}

std::vector<SimBootTransfer> SimBootLoader::Trace() const
{
    return LoadUnderLock(mMutex, mTrace);
}

void SimBootLoader::ClearTrace()
{
    std::lock_guard lock(mMutex);
    mTrace.clear();
}

} // namespace platform::sim
