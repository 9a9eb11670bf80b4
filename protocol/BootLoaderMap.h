// The boot loader as the bus sees it: its addresses, the boot-information block, the mailbox
// records and their commands. Every field is little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bootloader {

// Every transfer goes to node id 0, address_hi 0xFFFF.
constexpr uint16_t kNodeId = 0;
constexpr uint16_t kAddressHi = 0xFFFF;
constexpr uint32_t kBootInfoAddress = 0xC8020000;
constexpr uint32_t kRequestAddress = 0xC8021000;
constexpr uint32_t kRequestDataAddress = 0xC8021040;
constexpr uint32_t kResponseAddress = 0xC8029000;
// Block data sits between the request record and the response record, so no block may be larger.
constexpr uint32_t kRequestDataWindow = kResponseAddress - kRequestDataAddress;

// The boot-information block: 26 words, read-only, readable while the firmware runs too.
constexpr size_t kBootInfoWords = 26;
constexpr size_t kBootInfoSize = 4 * kBootInfoWords;
constexpr std::string_view kBootInfoSignature = "bridgeCo";   // bytes 0-7, no terminator
constexpr size_t kBootInfoProtocolWord = 2;
constexpr size_t kBootInfoBootLoaderWord = 3;    // non-zero while the boot loader runs
constexpr size_t kBootInfoModelIdWord = 6;
constexpr size_t kBootInfoVersionWord = 13;
constexpr size_t kProtocolWordOffset = 4 * kBootInfoProtocolWord;
constexpr size_t kBootLoaderWordOffset = 4 * kBootInfoBootLoaderWord;
constexpr size_t kModelIdOffset = 4 * kBootInfoModelIdWord;
constexpr size_t kFirmwareVersionOffset = 4 * kBootInfoVersionWord;

// Request and response records: the protocol word, the sequence number, the command, then operands
// (a request) or a result and a status (a response).
constexpr size_t kRecordSize = 64;
constexpr size_t kMaxOperands = 14;
constexpr size_t kProtocolField = 0;
constexpr size_t kSequenceField = 4;     // 16 bits
constexpr size_t kCommandField = 6;
constexpr size_t kOperandCountField = 7;
constexpr size_t kOperandsField = 8;
constexpr size_t kResultAField = 8;
constexpr size_t kStatusBField = 12;

enum Command : uint8_t {
    kCmdReset = 2,
    kCmdBeginUpdate = 4,
    kCmdSendBlock = 5,
    kCmdEndUpdate = 6,
    kCmdRestoreNormalOperation = 0x11,
};

// Operand 0 of kCmdReset.
enum ResetType : uint32_t {
    kResetStartApplication = 0,
    kResetHaltInBootLoader = 1,
};

} // namespace bootloader
