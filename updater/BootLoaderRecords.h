// The boot loader's request and response records, as the updater writes and reads them.
#pragma once
#include "protocol/BootLoaderMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace bootloader {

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
