#include "sim/SimBootLoader.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "sim/SimUnit.h"
#include "sim/UnderLock.h"
#include "unit/UnitRegisters.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::sim {

namespace {

constexpr const char* kVersionFileName = "firmware-version";
// The simulated unit refuses to buffer more than this; real images are far smaller.
constexpr size_t kMaxReceivedImage = 32u * 1024u * 1024u;
constexpr uint32_t kBlockRefused = 0xFFFFFFFF;
constexpr int32_t kStatusRejected = -1;
constexpr size_t kOperandCount = 10;
constexpr size_t kImageHeaderOperandFirst = 0x08;

uint32_t Le32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void PutLe32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string JoinPath(const std::string& dir, const char* name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}


uint32_t ModelIdForGuid(uint64_t guid)
{
    switch ((guid >> 16) & 0xFFFF) {
    case kGuidModelXL:
        return kModelIdXL;
    case kGuidModelSL:
        return kModelIdSL;
    default:
        return 0;
    }
}

uint64_t NowUs()
{
    return GetClock().NowUs();
}

} // namespace

uint64_t MakeUnitGuid(uint32_t modelField, uint16_t serial)
{
    return UnitRegisters::MakeUnitGuid(serial, modelField);
}

std::string UnitStateDir(uint64_t guid)
{
    char name[32];
    std::snprintf(name, sizeof name, "unit-%016llx/", static_cast<unsigned long long>(guid));
    return platform::StatePath(std::string("sim/") + name);
}

uint32_t ReadFirmwareVersionFile(const std::string& dir, uint32_t fallback)
{
    if (dir.empty())
        return fallback;
    // Eight digits and a newline; anything longer, or not a regular file, is not a version of ours.
    constexpr size_t kDigits = 8;
    std::vector<uint8_t> bytes;
    if (ReadWholeRegularFile(JoinPath(dir, kVersionFileName), kDigits + 1, &bytes) != 0)
        return fallback;
    const size_t size = bytes.size();
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const bool wellFormed = (size == kDigits || (size == kDigits + 1 && text[kDigits] == '\n')) &&
                            std::all_of(text, text + kDigits, [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                            });
    uint32_t version = 0;
    if (!wellFormed || std::from_chars(text, text + kDigits, version, 16).ec != std::errc())
        return fallback;
    return version;
}

bool WriteFirmwareVersionFile(const std::string& dir, uint32_t version)
{
    if (!platform::MakeDirs(dir))
        return false;
    char text[16];
    int length = std::snprintf(text, sizeof text, "%08x\n", static_cast<unsigned>(version));
    const std::string_view content(text, static_cast<size_t>(length));
    return WriteFileAtomically(JoinPath(dir, kVersionFileName), content) == 0;
}

uint32_t SimImageChecksum(const uint8_t* data, size_t size)
{
    uint32_t hash = 0x811C9DC5;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x01000193;
    }
    return hash;
}

std::vector<uint8_t> MakeSimFirmwareImage(uint32_t modelId, uint32_t version, size_t size)
{
    std::vector<uint8_t> image(std::max<size_t>(size, kSimImageHeaderSize));
    // A fixed linear congruential sequence: the same bytes for the same size on every machine.
    uint32_t state = 0x2545F491u ^ version;
    for (size_t i = kSimImageHeaderSize; i < image.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = static_cast<uint8_t>(state >> 24);
    }
    uint8_t* header = image.data();
    PutLe32(header, kSimImageSignature);
    PutLe32(header + kSimImageModelOffset, modelId);
    PutLe32(header + kSimImageLengthOffset, static_cast<uint32_t>(image.size()));
    PutLe32(header + kSimImageChecksumOffset,
            SimImageChecksum(header + kSimImageHeaderSize, image.size() - kSimImageHeaderSize));
    PutLe32(header + kSimImageVersionOffset, version);
    PutLe32(header + kSimImageHeaderVersionOffset, 1);
    // Words the start requests carry but the simulated boot loader does not interpret.
    constexpr struct { size_t offset; uint32_t value; } kFixedWords[] = {
        {0x14, 0x00010000}, {0x18, 0x00000100}, {0x34, 0x00000020}, {0x38, 0x10000000},
        {0x3C, 0x00400000}, {0x58, 0x10400000}, {0x5C, 0x00040000},
    };
    for (const auto& word : kFixedWords)
        PutLe32(header + word.offset, word.value);
    return image;
}

int WriteSimFirmwareImage(const std::string& path, uint32_t modelId, uint32_t version, size_t size)
{
    return WriteFileAtomically(path, MakeSimFirmwareImage(modelId, version, size));
}

SimBootLoader::SimBootLoader(uint64_t guid, std::string stateDir)
    : mGuid(guid), mStateDir(stateDir.empty() ? UnitStateDir(guid) : std::move(stateDir))
{
    mModelId = ModelIdForGuid(guid);
    mVersion = ReadFirmwareVersionFile(mStateDir, kSimDefaultFirmwareVersion);
}

SimBootLoader::SimBootLoader(std::shared_ptr<SimUnit> unit)
    : mGuid(unit->Guid()), mStateDir(unit->StateDir()), mUnit(std::move(unit))
{
    mModelId = ModelIdForGuid(mGuid);
}

uint32_t SimBootLoader::VersionLocked() const
{
    // A bound loader and its unit are one: whatever version the unit holds is the one it reports.
    return mUnit ? mUnit->FirmwareVersion() : mVersion;
}

IOReturn SimBootLoader::Read(const FireWireAddress& address, void* buffer, uint32_t& size)
{
    std::lock_guard lock(mMutex);
    SimBootTransfer transfer{SimBootTransfer::Read, NowUs(), address.addressLo, size, kIOReturnSuccess, {}};
    IOReturn result = mFault ? mFault(transfer) : kIOReturnSuccess;
    if (result == kIOReturnSuccess && address.addressHi != kBootLoaderAddressHi)
        result = kIOReturnError;
    if (result == kIOReturnSuccess && Unavailable())
        result = kIOReturnTimeout;
    if (result == kIOReturnSuccess) {
        CommitResponse();
        result = ReadLocked(address.addressLo, static_cast<uint8_t*>(buffer), size);
    }
    if (result != kIOReturnSuccess)
        size = 0;
    else if (address.addressLo == kBootInfoAddress || address.addressLo == kResponseAddress)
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
    if (address.addressLo == kRequestAddress)
        transfer.bytes.assign(bytes, bytes + size);
    IOReturn result = mFault ? mFault(transfer) : kIOReturnSuccess;
    if (result == kIOReturnSuccess && address.addressHi != kBootLoaderAddressHi)
        result = kIOReturnError;
    if (result == kIOReturnSuccess && Unavailable())
        result = kIOReturnTimeout;
    if (result == kIOReturnSuccess) {
        CommitResponse();
        result = WriteLocked(address.addressLo, bytes, size);
    }
    if (result != kIOReturnSuccess)
        size = 0;
    transfer.result = result;
    Record(std::move(transfer));
    return result;
}

std::array<uint8_t, kBootInfoSize> SimBootLoader::BootInfoLocked() const
{
    std::array<uint8_t, kBootInfoSize> block{};
    std::memcpy(block.data(), "bridgeCo", 8);
    PutLe32(block.data() + 0x08, kSimProtocolWord);
    PutLe32(block.data() + 0x0C, mInBootLoader ? 1 : 0);
    PutLe32(block.data() + 0x18, mModelId);
    PutLe32(block.data() + 0x34, VersionLocked());
    return block;
}

IOReturn SimBootLoader::ReadLocked(uint32_t addressLo, uint8_t* buffer, uint32_t size) const
{
    if (addressLo == kBootInfoAddress && size <= kBootInfoSize) {
        std::memcpy(buffer, BootInfoLocked().data(), size);
        return kIOReturnSuccess;
    }
    if (addressLo == kResponseAddress && size <= kMailboxRecordSize) {
        std::memcpy(buffer, mResponse.data(), size);
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

IOReturn SimBootLoader::WriteLocked(uint32_t addressLo, const uint8_t* buffer, uint32_t size)
{
    if (addressLo == kRequestAddress && size == kMailboxRecordSize) {
        HandleRequest(buffer);
        return kIOReturnSuccess;
    }
    if (addressLo == kRequestDataAddress && size <= kRequestDataWindow) {
        std::memcpy(mData.data(), buffer, size);
        mDataLength = size;
        return kIOReturnSuccess;
    }
    return kIOReturnError;
}

void SimBootLoader::HandleRequest(const uint8_t* record)
{
    const uint16_t sequence = static_cast<uint16_t>(record[4] | record[5] << 8);
    const uint8_t command = record[6];
    uint32_t operands[kOperandCount];
    for (size_t i = 0; i < kOperandCount; ++i)
        operands[i] = Le32(record + 8 + 4 * i);
    // A request of another protocol is not for this boot loader.
    if (Le32(record) != kSimProtocolWord || mSilent[command])
        return;

    switch (command) {
    case kSimCmdReset:
        if (operands[0] == 1)
            Restart(!mHaltFails);
        else if (operands[0] == 0)
            Restart(mStartFails);
        return;
    case kSimCmdBegin: {
        const bool first = operands[0] == 0;
        const bool second = operands[0] == 1 && mUpdate == UpdateState::Started &&
                            std::equal(operands + 1, operands + 7, mBeginOperands.begin() + 1);
        if (!mInBootLoader || !(first || second)) {
            Answer(sequence, command, 0, kStatusRejected);
            return;
        }
        if (first) {
            std::copy(operands, operands + kOperandCount, mBeginOperands.begin());
            mUpdate = UpdateState::Started;
            mReceived.clear();
        }
        uint32_t offered = mMaxBlockSizes[std::min<size_t>(mBeginCount, mMaxBlockSizes.size() - 1)];
        ++mBeginCount;
        Answer(sequence, command, offered, 0);
        return;
    }
    case kSimCmdSendBlock: {
        const uint32_t block = operands[0];
        const uint32_t offset = operands[1];
        const uint32_t length = operands[2];
        const bool fits = mUpdate != UpdateState::Idle && length <= mDataLength &&
                          offset == mReceived.size() && mReceived.size() + length <= kMaxReceivedImage;
        if (!fits) {
            Answer(sequence, command, kBlockRefused, kStatusRejected);
            return;
        }
        mReceived.insert(mReceived.end(), mData.begin(), mData.begin() + length);
        mUpdate = UpdateState::Receiving;
        Answer(sequence, command, mMisnumberedBlock == block ? block + 1 : block, 0);
        return;
    }
    case kSimCmdEnd: {
        if (mUpdate == UpdateState::Idle) {
            Answer(sequence, command, 0, kStatusRejected);
            return;
        }
        const bool accepted = !mRejectImage && ImageAcceptable();
        if (accepted) {
            mFirmware = mReceived;
            const uint32_t version = Le32(mFirmware.data() + kSimImageVersionOffset);
            if (mUnit) {
                mUnit->SetFirmwareVersion(version);
            } else {
                mVersion = version;
                WriteFirmwareVersionFile(mStateDir, version);
            }
        }
        mUpdate = UpdateState::Idle;
        mReceived.clear();
        Answer(sequence, command, 0, accepted ? 0 : kStatusRejected);
        return;
    }
    case kSimCmdRestore:
        Restart(false);
        return;
    default:
        Answer(sequence, command, 0, kStatusRejected);
        return;
    }
}

void SimBootLoader::Answer(uint16_t sequence, uint8_t command, uint32_t a, int32_t b)
{
    Response response;
    if (mStaleEcho[command])
        sequence = static_cast<uint16_t>(sequence - 1);
    PutLe32(response.record.data(), kSimProtocolWord);
    response.record[4] = static_cast<uint8_t>(sequence);
    response.record[5] = static_cast<uint8_t>(sequence >> 8);
    response.record[6] = command;
    PutLe32(response.record.data() + 8, a);
    PutLe32(response.record.data() + 12, static_cast<uint32_t>(b));
    auto latency = mLatencyUs.find(command);
    response.readyAtUs = NowUs() + (latency == mLatencyUs.end() ? 0 : latency->second);
    mPending = response;
    CommitResponse();
}

void SimBootLoader::Restart(bool intoBootLoader)
{
    mInBootLoader = intoBootLoader;
    mUnavailableUntilUs = NowUs() + mResetUs;
    mUpdate = UpdateState::Idle;
    mReceived.clear();
    mPending.reset();
    mResponse.fill(0);
    mDataLength = 0;
}

bool SimBootLoader::Unavailable() const
{
    return NowUs() < mUnavailableUntilUs;
}

void SimBootLoader::CommitResponse()
{
    if (mPending && NowUs() >= mPending->readyAtUs) {
        mResponse = mPending->record;
        mPending.reset();
    }
}

bool SimBootLoader::ImageAcceptable() const
{
    const std::vector<uint8_t>& image = mReceived;
    if (image.size() < kSimImageHeaderSize)
        return false;
    const uint8_t* header = image.data();
    const uint32_t signature = Le32(header);
    const uint32_t headerVersion = Le32(header + kSimImageHeaderVersionOffset);
    if ((signature != kSimImageSignature && signature != kSimImageSignatureSwapped) || headerVersion > 1)
        return false;
    for (size_t i = 1; i <= 6; ++i) {
        if (mBeginOperands[i] != Le32(header + kImageHeaderOperandFirst + 4 * (i - 1)))
            return false;
    }
    return Le32(header + kSimImageModelOffset) == mModelId &&
           Le32(header + kSimImageLengthOffset) == image.size() &&
           Le32(header + kSimImageChecksumOffset) ==
               SimImageChecksum(header + kSimImageHeaderSize, image.size() - kSimImageHeaderSize);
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

std::array<uint8_t, kBootInfoSize> SimBootLoader::BootInfoBlock() const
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

void SimBootLoader::SetTraceEnabled(bool enabled)
{
    StoreUnderLock(mMutex, mTraceEnabled, enabled);
}

void SimBootLoader::SetFault(std::function<IOReturn(const SimBootTransfer&)> fault)
{
    StoreUnderLock(mMutex, mFault, std::move(fault));
}

void SimBootLoader::SetModelId(uint32_t modelId)
{
    StoreUnderLock(mMutex, mModelId, modelId);
}

void SimBootLoader::SetMaxBlockSizes(std::vector<uint32_t> sizes)
{
    std::lock_guard lock(mMutex);
    if (!sizes.empty())
        mMaxBlockSizes = std::move(sizes);
    mBeginCount = 0;
}

void SimBootLoader::SetResponseLatencyUs(uint8_t command, uint64_t us)
{
    StoreUnderLockAt(mMutex, mLatencyUs, command, us);
}

void SimBootLoader::SetResetUnavailableUs(uint64_t us)
{
    StoreUnderLock(mMutex, mResetUs, us);
}

void SimBootLoader::SetHaltFails(bool fails)
{
    StoreUnderLock(mMutex, mHaltFails, fails);
}

void SimBootLoader::SetStartFails(bool fails)
{
    StoreUnderLock(mMutex, mStartFails, fails);
}

void SimBootLoader::SetSilent(uint8_t command, bool silent)
{
    StoreUnderLockAt(mMutex, mSilent, command, silent);
}

void SimBootLoader::SetStaleEcho(uint8_t command, bool stale)
{
    StoreUnderLockAt(mMutex, mStaleEcho, command, stale);
}

void SimBootLoader::SetMisnumberedBlock(std::optional<uint32_t> block)
{
    StoreUnderLock(mMutex, mMisnumberedBlock, block);
}

void SimBootLoader::SetRejectImage(bool reject)
{
    StoreUnderLock(mMutex, mRejectImage, reject);
}

} // namespace platform::sim
