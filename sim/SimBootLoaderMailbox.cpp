// The simulated boot loader's side of the mailbox: the boot-information block it shows, the requests
// it answers, and the image it takes in and checks before it becomes the unit's firmware.
#include "sim/SimBootLoader.h"

#include "platform/Clock.h"
#include "protocol/Registers.h"
#include "sim/SimUnit.h"

#include <algorithm>
#include <cstring>

namespace platform::sim {

namespace {

using UnitRegisters::LoadLE32;
using UnitRegisters::StoreLE32;

// The simulated unit refuses to buffer more than this; real images are far smaller.
constexpr size_t kMaxReceivedImage = 32u * 1024u * 1024u;
// Stands in the answer's result A, where an accepted block has its number.
constexpr uint32_t kBlockRefused = 0xFFFFFFFF;
constexpr int32_t kStatusRejected = -1;
// Must not exceed the size of mBeginOperands, into which a first start request copies this many
// words.
constexpr size_t kOperandCount = 10;

uint64_t NowUs()
{
    return GetClock().NowUs();
}

} // namespace

// The caller holds mMutex. The block is built anew on each call, so a changed model, version or
// mode shows at the next read; bytes without a field stay zero.
std::array<uint8_t, bootloader::kBootInfoSize> SimBootLoader::BootInfoLocked() const
{
    std::array<uint8_t, bootloader::kBootInfoSize> block{};
    std::memcpy(block.data(), bootloader::kBootInfoSignature.data(), bootloader::kBootInfoSignature.size());
    StoreLE32(block.data() + bootloader::kProtocolWordOffset, kSimProtocolWord);
    StoreLE32(block.data() + bootloader::kBootLoaderWordOffset, mInBootLoader ? 1 : 0);
    StoreLE32(block.data() + bootloader::kModelIdOffset, mModelId);
    StoreLE32(block.data() + bootloader::kFirmwareVersionOffset, VersionLocked());
    return block;
}

// Runs under mMutex, called from WriteLocked. An update goes from Idle to Started with a start
// request, to Receiving with the first block, and back to Idle at its end or at a restart.
void SimBootLoader::HandleRequest(const uint8_t* record)
{
    // The low byte comes first: 0x34 followed by 0x12 is sequence 0x1234.
    const uint16_t sequence =
        static_cast<uint16_t>(record[bootloader::kSequenceField] | record[bootloader::kSequenceField + 1] << 8);
    const uint8_t command = record[bootloader::kCommandField];
    uint32_t operands[kOperandCount];
    for (size_t i = 0; i < kOperandCount; ++i)
        operands[i] = LoadLE32(record + bootloader::kOperandsField + 4 * i);
    // A request of another protocol is not for this boot loader.
    if (LoadLE32(record + bootloader::kProtocolField) != kSimProtocolWord || mSilent[command])
        return;

    switch (command) {
    case bootloader::kCmdReset:
        // Resets get no answer, as Restart empties the mailbox. Each failure flag turns the mode
        // around, yet the unit still goes off the bus. Another reset type does nothing.
        if (operands[0] == bootloader::kResetHaltInBootLoader)
            Restart(!mHaltFails);
        else if (operands[0] == bootloader::kResetStartApplication)
            Restart(mStartFails);
        return;
    case bootloader::kCmdBeginUpdate: {
        // A start takes two requests: operand 0 is 0 in the first and 1 in the second, which must
        // repeat operands 1 to 6. Once a block has arrived only a first request is accepted, and
        // it discards what was received.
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
        // Both requests of a start use up an entry: with sizes {0x4000, 0x1000} the first is
        // offered 0x4000, the second and later ones 0x1000. A rejected request uses none.
        uint32_t offered = mMaxBlockSizes[std::min<size_t>(mBeginCount, mMaxBlockSizes.size() - 1)];
        ++mBeginCount;
        Answer(sequence, command, offered, 0);
        return;
    }
    case bootloader::kCmdSendBlock: {
        const uint32_t block = operands[0];
        const uint32_t offset = operands[1];
        const uint32_t length = operands[2];
        // Blocks must follow each other without gaps: after 0x4000 bytes only offset 0x4000 fits,
        // and a repeated offset 0 is refused. The data must be written before the request, since
        // length is held against mDataLength, which also keeps the copy inside mData.
        const bool fits = mUpdate != UpdateState::Idle && length <= mDataLength &&
                          offset == mReceived.size() && mReceived.size() + length <= kMaxReceivedImage;
        if (!fits) {
            Answer(sequence, command, kBlockRefused, kStatusRejected);
            return;
        }
        mReceived.insert(mReceived.end(), mData.begin(), mData.begin() + length);
        mUpdate = UpdateState::Receiving;
        // Only the reported number is changed; the data is kept. If block 7 is to be misnumbered,
        // the answer says 8.
        Answer(sequence, command, mMisnumberedBlock == block ? block + 1 : block, 0);
        return;
    }
    case bootloader::kCmdEndUpdate: {
        if (mUpdate == UpdateState::Idle) {
            Answer(sequence, command, 0, kStatusRejected);
            return;
        }
        // Acceptance implies a full header, which the version read below relies on.
        const bool accepted = !mRejectImage && ImageAcceptable();
        if (accepted) {
            mFirmware = mReceived;
            const uint32_t version = LoadLE32(mFirmware.data() + firmware::kVersionOffset);
            // A bound unit holds the version itself, so mVersion and the file are left alone.
            if (mUnit) {
                mUnit->SetFirmwareVersion(version);
            } else {
                mVersion = version;
                WriteFirmwareVersionFile(mStateDir, version);
            }
        }
        // Either verdict ends the update, so another attempt must begin with a first start
        // request.
        mUpdate = UpdateState::Idle;
        mReceived.clear();
        Answer(sequence, command, 0, accepted ? 0 : kStatusRejected);
        return;
    }
    case bootloader::kCmdRestoreNormalOperation:
        // Also unanswered, and unlike the start reset it ignores mStartFails.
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
    // Sequence 0 wraps, so its stale echo is 65535.
    if (mStaleEcho[command])
        sequence = static_cast<uint16_t>(sequence - 1);
    uint8_t* record = response.record.data();
    StoreLE32(record + bootloader::kProtocolField, kSimProtocolWord);
    record[bootloader::kSequenceField] = static_cast<uint8_t>(sequence);
    record[bootloader::kSequenceField + 1] = static_cast<uint8_t>(sequence >> 8);
    record[bootloader::kCommandField] = command;
    StoreLE32(record + bootloader::kResultAField, a);
    StoreLE32(record + bootloader::kStatusBField, static_cast<uint32_t>(b));
    auto latency = mLatencyUs.find(command);
    response.readyAtUs = NowUs() + (latency == mLatencyUs.end() ? 0 : latency->second);
    // There is room for one pending response; a later answer replaces one that is not yet due.
    mPending = response;
    // Without latency the answer is due already, and this makes it readable at once.
    CommitResponse();
}

// Drops the partial update and the mailbox but keeps mFirmware and the version. Zeroing
// mDataLength puts the old window bytes out of reach of later blocks.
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
    // Guards the header loads below and the subtraction of the header size, which would wrap for a
    // shorter image.
    if (image.size() < firmware::kHeaderSize)
        return false;
    const uint8_t* header = image.data();
    const uint32_t signature = LoadLE32(header);
    const uint32_t headerVersion = LoadLE32(header + firmware::kHeaderVersionOffset);
    if ((signature != firmware::kSignature && signature != firmware::kSignatureSwapped) || headerVersion > 1)
        return false;
    // Operand 0 is the request's step, not a header word, so operand i belongs to offset i - 1.
    for (size_t i = 1; i <= 6; ++i) {
        if (mBeginOperands[i] != LoadLE32(header + firmware::kStartOperandOffsets[i - 1]))
            return false;
    }
    return LoadLE32(header + kSimImageModelOffset) == mModelId &&
           LoadLE32(header + kSimImageLengthOffset) == image.size() &&
           LoadLE32(header + kSimImageChecksumOffset) ==
               SimImageChecksum(header + firmware::kHeaderSize, image.size() - firmware::kHeaderSize);
}

} // namespace platform::sim
