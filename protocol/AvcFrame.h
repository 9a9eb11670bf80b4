// AV/C frames as the unit takes them: the FCP registers they travel through, the response codes,
// and the layout of the vendor-dependent coefficient-list command.
#pragma once
#include "protocol/Registers.h"

#include <cstdint>

namespace UnitRegisters {

// The FCP registers of every node: commands are written to the target's command register and its
// responses arrive as writes to the response register of the node that asked.
constexpr uint64_t kFcpCommandAddress = 0xFFFFF0000B00ull;
constexpr uint64_t kFcpResponseAddress = 0xFFFFF0000D00ull;
constexpr uint32_t kFcpRegisterSize = 0x200;
// One FCP frame, and the shared response buffer.
constexpr uint32_t kAVCMaxFrameBytes = kFcpRegisterSize;

// Byte 0: command type, or response code from kAVCNotImplemented up.
constexpr uint8_t kAVCControl = 0x00;
constexpr uint8_t kAVCStatus = 0x01;
constexpr uint8_t kAVCNotImplemented = 0x08;
constexpr uint8_t kAVCAccepted = 0x09;
constexpr uint8_t kAVCRejected = 0x0A;
constexpr uint8_t kAVCStable = 0x0C;
constexpr uint8_t kAVCInterim = 0x0F;              // accepted; the final answer follows later
constexpr uint8_t kAVCFirstResponseCode = kAVCNotImplemented;

// Bytes 1 and 2: the subunit and the opcode, which a response echoes.
constexpr uint32_t kAVCSubunitOffset = 1;
constexpr uint32_t kAVCOpcodeOffset = 2;
constexpr uint32_t kAVCCommonHeaderBytes = 3;
constexpr uint8_t kAVCSubunitUnit = 0xFF;          // subunit type 0x1F, id 7: the unit itself
constexpr uint8_t kAVCOpcodeVendorDependent = 0x00;

// A vendor-dependent frame goes on with the 24-bit company ID, big-endian, which a response echoes too.
constexpr uint32_t kAVCCompanyOffset = 3;
constexpr uint32_t kAVCVendorHeaderBytes = 6;

// The coefficient-list command: its command byte, the pair count, then the pairs.
constexpr uint32_t kAVCCommandOffset = 6;
constexpr uint8_t kAVCCoeffListCommand = 0x03;
constexpr uint32_t kAVCCountOffset = 7;
constexpr uint32_t kAVCHeaderBytes = 8;

constexpr uint32_t AVCFrameBytes(uint32_t pairs) { return kAVCHeaderBytes + kPairBytes * pairs; }

} // namespace UnitRegisters
