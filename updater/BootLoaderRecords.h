// The boot loader's mailbox: addresses, commands and the little-endian request and response records.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace bootloader {

// Every transfer goes to node id 0, address_hi 0xFFFF.
constexpr uint16_t kNodeId = 0;
constexpr uint16_t kAddressHi = 0xFFFF;
constexpr uint32_t kBootInfoAddress = 0xC8020000;
constexpr uint32_t kRequestAddress = 0xC8021000;
constexpr uint32_t kRequestDataAddress = 0xC8021040;
constexpr uint32_t kResponseAddress = 0xC8029000;

constexpr size_t kBootInfoSize = 104;
constexpr size_t kRecordSize = 64;
constexpr size_t kMaxOperands = 14;
// Block data sits between the request record and the response record, so no block may be larger.
constexpr uint32_t kRequestDataWindow = kResponseAddress - kRequestDataAddress;

// Boot-information block fields (byte offsets).
constexpr char kBootInfoSignature[8] = {'b', 'r', 'i', 'd', 'g', 'e', 'C', 'o'};
constexpr size_t kProtocolWordOffset = 0x08;
constexpr size_t kBootLoaderWordOffset = 0x0C;
constexpr size_t kModelIdOffset = 0x18;
constexpr size_t kFirmwareVersionOffset = 0x34;

enum Command : uint8_t {
    kCmdReset = 2,
    kCmdBeginUpdate = 4,
    kCmdSendBlock = 5,
    kCmdEndUpdate = 6,
    kCmdRestoreNormalOperation = 0x11,
};

// Reset types.
enum ResetType : uint32_t {
    kResetStartApplication = 0,
    kResetHaltInBootLoader = 1,
};

struct Request {
    uint32_t protocolWord = 0;
    uint16_t sequence = 0;
    uint8_t command = 0;
    uint8_t operandCount = 0;
    std::array<uint32_t, kMaxOperands> operands{};
};

struct Response {
    uint16_t sequence = 0;
    uint8_t command = 0;
    uint32_t resultA = 0;
    int32_t statusB = 0;
};

using Record = std::array<uint8_t, kRecordSize>;

uint32_t ReadLe32(const uint8_t* bytes);
void WriteLe32(uint8_t* bytes, uint32_t value);

// A request with `command` and its operands; protocol word and sequence are stamped when written.
Request MakeRequest(uint8_t command, std::initializer_list<uint32_t> operands);
Record EncodeRequest(const Request& request);
Response DecodeResponse(const Record& record);
// A response answers a request when it echoes both its sequence number and its command.
bool Answers(const Response& response, const Request& request);

} // namespace bootloader
