// The simulated unit's AV/C answers: vendor coefficient lists read and written, anything else not
// implemented.
#include "sim/SimUnit.h"

#include "protocol/AvcFrame.h"
#include "protocol/Registers.h"

#include <algorithm>

namespace platform::sim {

using namespace UnitRegisters;

// Answers an AV/C command by editing a copy of it: the copy keeps the command's size, and its
// first byte becomes the response code. A vendor coefficient list carrying the unit's company id
// is checked whole, then written or filled in through the same WriteCoefficient and
// ReadCoefficient as the bus transfers; other frames come back not implemented, yet with a
// successful IOReturn. When Begin refuses the transfer, response and *responseLength stay
// untouched. As with the other writes, Finish runs after the lock is released.
IOReturn SimUnit::ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength)
{
    if (!command || !response || !responseLength)
        return kIOReturnError;
    Pace();
    Effect effect = Effect::None;
    IOReturn result = kIOReturnSuccess;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        SimTransfer transfer = NewTransfer(TransferKind::AVC);
        transfer.data.assign(command, command + length);
        result = Begin(TransferKind::AVC, 0, 0);
        if (result == kIOReturnSuccess) {
            // The unit answers every frame; one it does not understand comes back NOT IMPLEMENTED.
            std::vector<uint8_t> answer(command, command + length);
            const uint8_t* company = command + kAVCCompanyOffset;
            // The length test must stay first: it stops the evaluation before a short frame is
            // indexed past its end.
            const bool ours = length >= kAVCHeaderBytes && command[kAVCSubunitOffset] == kAVCSubunitUnit
                && command[kAVCOpcodeOffset] == kAVCOpcodeVendorDependent
                && company[0] == ((mConfig.companyId >> 16) & 0xFF) && company[1] == ((mConfig.companyId >> 8) & 0xFF)
                && company[2] == (mConfig.companyId & 0xFF) && command[kAVCCommandOffset] == kAVCCoeffListCommand
                && (command[0] == kAVCControl || command[0] == kAVCStatus);
            if (!ours) {
                if (!answer.empty())
                    answer[0] = kAVCNotImplemented;
            } else {
                const uint32_t pairs = command[kAVCCountOffset];
                // The count byte must agree exactly with the frame length before the loop trusts
                // it to index pairs. Ids are all checked here, so a rejected list changes no
                // register.
                bool valid = length == AVCFrameBytes(pairs);
                for (uint32_t i = 0; valid && i < pairs; ++i)
                    valid = LoadBE32(command + kAVCHeaderBytes + kPairBytes * i) < kCoeffCount;
                if (!valid) {
                    answer[0] = kAVCRejected;
                } else if (command[0] == kAVCControl) {
                    for (uint32_t i = 0; i < pairs; ++i) {
                        const uint8_t* pair = command + kAVCHeaderBytes + kPairBytes * i;
                        if (WriteCoefficient(LoadBE32(pair), LoadBE32(pair + 4)) == Effect::Restart)
                            effect = Effect::Restart;
                    }
                    answer[0] = kAVCAccepted;
                } else {
                    for (uint32_t i = 0; i < pairs; ++i) {
                        uint8_t* pair = answer.data() + kAVCHeaderBytes + kPairBytes * i;
                        StoreBE32(pair + 4, ReadCoefficient(LoadBE32(pair)));
                    }
                    answer[0] = kAVCStable;
                }
            }
            // The smallest of buffer, answer and limit wins: a 512-byte buffer, a 24-byte answer
            // and a limit of 10 store 10 bytes.
            uint32_t stored = std::min<uint32_t>(*responseLength, static_cast<uint32_t>(answer.size()));
            if (mAVCResponseLimit > 0)
                stored = std::min(stored, mAVCResponseLimit);
            std::copy(answer.begin(), answer.begin() + stored, response);
            *responseLength = stored;
            transfer.response.assign(answer.begin(), answer.begin() + stored);
        }
        transfer.result = result;
        Record(std::move(transfer));
    }
    Finish(effect);
    return result;
}

} // namespace platform::sim
