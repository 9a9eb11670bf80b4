/*
 * Carries coefficient reads and writes to one unit over whichever bus path its probe found
 * working. Open tries the quadlet and block paths, reads the boot info and, if that succeeds,
 * takes its own reference to the connection; SetValues and GetValues fail without one, and Close
 * gives it back. Writes prefer one block list, then single quadlets, then an AV/C vendor command;
 * reads use quadlets or an AV/C status command. The probe results are globals shared by all
 * instances, so the latest probe sets the path for every unit.
 */
#include "unit/kvAVC.h"

#include "protocol/AvcFrame.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "protocol/Registers.h"
#include "unit/AVCIO.h"
#include "unit/DebugLog.h"

#include <algorithm>
#include <vector>

using namespace UnitRegisters;

bool g_QuadletReadOK = false;
bool g_BlockWriteOK = false;
bool g_QuadletWriteOK = false;

namespace {

// Coefficient 0 is the left gain of the first input channel, a live setting, so the probe writes
// back exactly what it read.
constexpr uint32_t kProbeCoeff = 0;

std::vector<uint8_t> BuildFrame(uint8_t type, const CoeffValue* values, uint32_t count)
{
    // Each pair is stored as id then value, both big-endian, and the count has a single byte. In a
    // status request the value slots carry whatever the caller left there.
    std::vector<uint8_t> frame(AVCFrameBytes(count));
    frame[0] = type;
    frame[kAVCSubunitOffset] = kAVCSubunitUnit;
    frame[kAVCOpcodeOffset] = kAVCOpcodeVendorDependent;
    frame[kAVCCompanyOffset] = static_cast<uint8_t>(UnitIdentity::kCompanyId >> 16);
    frame[kAVCCompanyOffset + 1] = static_cast<uint8_t>(UnitIdentity::kCompanyId >> 8);
    frame[kAVCCompanyOffset + 2] = static_cast<uint8_t>(UnitIdentity::kCompanyId);
    frame[kAVCCommandOffset] = kAVCCoeffListCommand;
    frame[kAVCCountOffset] = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        StoreBE32(&frame[kAVCHeaderBytes + kPairBytes * i], values[i].id);
        StoreBE32(&frame[kAVCHeaderBytes + kPairBytes * i + 4], values[i].value);
    }
    return frame;
}

// The answer counts only with the wanted response type, the whole frame, and the header and
// coefficient numbers of the command echoed back.
bool IsAnswerTo(const std::vector<uint8_t>& command, const std::vector<uint8_t>& response, uint32_t responseLength,
                uint8_t wanted)
{
    // The size tests come first, so that response[0] is read only from a buffer that holds a whole
    // frame.
    if (responseLength < command.size() || response.size() < command.size() || response[0] != wanted)
        return false;
    // Starts at byte 1, because byte 0 holds the command type on the way out and the response type
    // on the way back.
    if (!std::equal(command.begin() + 1, command.begin() + kAVCHeaderBytes, response.begin() + 1))
        return false;
    // Compares the four id bytes of each pair and skips the value, which in a status answer is the
    // register's content.
    for (size_t at = kAVCHeaderBytes; at < command.size(); at += kPairBytes)
        if (!std::equal(command.begin() + at, command.begin() + at + 4, response.begin() + at))
            return false;
    return true;
}

} // namespace

kvAVC::~kvAVC()
{
    Close();
}

int kvAVC::Open(AVCIO* device)
{
    if (!device) {
        DebugLog::Print("kvAVC::Open() failed, device == NULL\n");
        return kFailed;
    }
    // Opening the same connection twice succeeds without a second reference, so one Close still
    // balances it. A different connection is refused until Close.
    if (device == mFireWireInterface)
        return 0;
    if (mFireWireInterface) {
        DebugLog::Print("kvAVC::Open() returned -1, mFireWireInterface present but != device\n");
        return kFailed;
    }

    // The probe only picks the transfer path. Whether Open succeeds depends on the boot info
    // alone, so a unit that refuses block and quadlet writes can still attach.
    Probe(device);
    const int result = ReadBootInfo(device);
    if (result == kIOReturnDeviceRemoved)
        DebugLog::Print("  kvAVC::Open() failed: 0xE0000050 (BCO_STATUS_DEVICE_REMOVED)");
    else if (result != 0)
        DebugLog::Printf("  kvAVC::Open() : failed (%x)", static_cast<unsigned>(result));
    else
        DebugLog::Print("  kvAVC::Open() : SUCCESS");
    DebugLog::Print("\n");
    // Nothing is kept after a failure, so the caller can simply call Open again with the same
    // connection.
    if (result == 0) {
        mFireWireInterface = device;
        device->Retain();
        mValid = true;
    }
    return result;
}

void kvAVC::Probe(AVCIO* device)
{
    const uint32_t addressLo = CoeffAddressLo(kProbeCoeff);
    uint32_t word = 0;
    g_QuadletReadOK = device->ReadQuadlet(addressLo, kCoeffAddressHi, &word) == 0;
    if (!g_QuadletReadOK) {
        // Without the register's value a write probe would overwrite a live setting; the list
        // command then carries every write.
        g_BlockWriteOK = false;
        g_QuadletWriteOK = false;
        return;
    }
    // The word holds the lowest bus byte in bits 0-7, so its little-endian bytes are the bus bytes.
    uint8_t bytes[4];
    StoreLE32(bytes, word);
    const uint32_t length = sizeof bytes;
    // Block and quadlet writes are tried independently: a failed block write still leaves the
    // quadlet path to be tested. The word goes back in the byte order it was read in.
    g_BlockWriteOK = device->WriteBlock(addressLo, kCoeffAddressHi, bytes, &length) == 0;
    g_QuadletWriteOK = device->WriteQuadlet(addressLo, kCoeffAddressHi, word) == 0;
}

int kvAVC::ReadBootInfo(AVCIO* device)
{
    // Words read before a failure stay in mBootInfo; the return value alone tells whether the set
    // is complete.
    for (uint32_t i = 0; i < bootloader::kBootInfoWords; ++i) {
        const int result =
            device->ReadQuadlet(bootloader::kBootInfoAddress + 4 * i, bootloader::kAddressHi, &mBootInfo[i]);
        if (result != 0)
            return result;
    }
    return 0;
}

int kvAVC::SetValues(CoeffValue* values, uint32_t count)
{
    if (!mFireWireInterface) {
        DebugLog::Print("kvAVC::SetValues() failed, no mFireWireInterface\n");
        return kFailed;
    }
    if (!values && count > 0)
        return kFailed;
    for (uint32_t i = 0; i < count; ++i)
        DebugLog::TraceValue(&values[i]);
    // The whole list goes out in one transfer. A failure is returned without trying the other
    // paths, and MixMatrix then queues the values again.
    if (g_BlockWriteOK) {
        std::vector<uint8_t> block(kPairBytes * count);
        for (uint32_t i = 0; i < count; ++i) {
            StoreBE32(&block[kPairBytes * i], values[i].id);
            StoreBE32(&block[kPairBytes * i + 4], values[i].value);
        }
        const uint32_t length = static_cast<uint32_t>(block.size());
        return mFireWireInterface->WriteBlock(kBlockListAddressLo, kBlockListAddressHi, block.data(), &length);
    }
    // Longer lists skip this path and go out as one AV/C frame. If a write fails part-way, the
    // earlier pairs are already in the unit, and MixMatrix resends the whole list.
    if (g_QuadletWriteOK && count <= kMaxQuadletPairs) {
        for (uint32_t i = 0; i < count; ++i) {
            // Coefficients are big-endian on the bus, while a quadlet word has the first bus byte
            // in bits 0-7, so 0x0000000B is passed as 0x0B000000.
            const int result = mFireWireInterface->WriteQuadlet(CoeffAddressLo(values[i].id), kCoeffAddressHi,
                                                                ReverseBytes(values[i].value));
            if (result != 0)
                return result;
        }
        return 0;
    }
    return SendFrame(kAVCControl, values, count);
}

int kvAVC::GetValues(CoeffValue* values, uint32_t count)
{
    if (!mFireWireInterface)
        return kFailed;
    if (!values && count > 0)
        return kFailed;
    for (uint32_t i = 0; i < count; ++i)
        DebugLog::TraceRequest(&values[i]);
    if (g_QuadletReadOK && count <= kMaxQuadletPairs) {
        // An empty request counts as a failure on this path, not as a read that succeeded with
        // nothing.
        if (count == 0)
            return kFailed;
        // Read every pair first: a read that fails part-way leaves the caller's list as it was.
        uint32_t read[kMaxQuadletPairs];
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t word = 0;
            const int result = mFireWireInterface->ReadQuadlet(CoeffAddressLo(values[i].id), kCoeffAddressHi, &word);
            if (result != 0)
                return result;
            read[i] = ReverseBytes(word);
        }
        for (uint32_t i = 0; i < count; ++i) {
            values[i].value = read[i];
            DebugLog::TraceValue(&values[i]);
        }
        return 0;
    }
    return SendFrame(kAVCStatus, values, count);
}

int kvAVC::SendFrame(uint8_t type, CoeffValue* values, uint32_t count)
{
    // The limit is checked before the frame is built, since the count must fit both the frame and
    // its one-byte field.
    if (count > kMaxAVCPairs) {
        DebugLog::Trace("kvAVC: %u pairs do not fit one AV/C frame\n", count);
        return kFailed;
    }
    const std::vector<uint8_t> frame = BuildFrame(type, values, count);
    const uint32_t length = static_cast<uint32_t>(frame.size());
    std::vector<uint8_t> response(length);
    // Set to the buffer's size for the call, then checked as the length of the answer.
    uint32_t responseLength = length;
    const int result = mFireWireInterface->ExecuteAVC(frame.data(), length, response.data(), &responseLength);
    if (result != 0)
        return result;
    // A refusal, an answer to another question or a cut-off answer must never be taken for the unit's
    // registers, nor a refused write for a done one.
    const uint8_t wanted = type == kAVCControl ? kAVCAccepted : kAVCStable;
    if (!IsAnswerTo(frame, response, responseLength, wanted)) {
        DebugLog::Trace("kvAVC: AV/C answer 0x%02X of %u bytes refused\n", responseLength > 0 ? response[0] : 0,
                        responseLength);
        // A nonzero result makes MixMatrix mark these values as not sent, so a refused write is
        // repeated on a later pass.
        return kIOReturnError;
    }
    // The caller's values are replaced only after the whole answer has passed the check; a control
    // command leaves them as they were.
    if (type == kAVCStatus) {
        for (uint32_t i = 0; i < count; ++i) {
            values[i].value = LoadBE32(&response[kAVCHeaderBytes + kPairBytes * i + 4]);
            DebugLog::TraceValue(&values[i]);
        }
    }
    return 0;
}

void kvAVC::Close()
{
    // This may delete the connection: in TakeDown the record has already released its own
    // reference, so this one is the last.
    if (mFireWireInterface)
        mFireWireInterface->Release();
    mFireWireInterface = nullptr;
    mValid = false;
}
