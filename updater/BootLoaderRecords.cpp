/*
 * Turns boot-loader requests and responses into fixed-size little-endian byte records and back.
 * MakeRequest fills in the command and operands, and EncodeRequest lays the request out once its
 * protocol word and sequence are set. DecodeResponse unpacks the record read back, and Answers
 * then tells whether it belongs to that request.
 */
#include "updater/BootLoaderRecords.h"

#include "protocol/Registers.h"

#include <algorithm>

namespace bootloader {

uint32_t ReadLe32(const uint8_t* bytes)
{
    return UnitRegisters::LoadLE32(bytes);
}

void WriteLe32(uint8_t* bytes, uint32_t value)
{
    UnitRegisters::StoreLE32(bytes, value);
}

Request MakeRequest(uint8_t command, std::initializer_list<uint32_t> operands)
{
    Request request;
    request.command = command;
    // Operands beyond kMaxOperands are dropped, and the count covers only those kept.
    request.operandCount = static_cast<uint8_t>(std::min(operands.size(), kMaxOperands));
    std::copy_n(operands.begin(), request.operandCount, request.operands.begin());
    return request;
}

Record EncodeRequest(const Request& request)
{
    Record record{};
    WriteLe32(&record[kProtocolField], request.protocolWord);
    record[kSequenceField] = static_cast<uint8_t>(request.sequence);
    record[kSequenceField + 1] = static_cast<uint8_t>(request.sequence >> 8);
    record[kCommandField] = request.command;
    record[kOperandCountField] = request.operandCount;
    // Writes the unused slots too; they are zero because Request clears its array.
    for (size_t i = 0; i < kMaxOperands; ++i)
        WriteLe32(&record[kOperandsField + 4 * i], request.operands[i]);
    return record;
}

Response DecodeResponse(const Record& record)
{
    Response response;
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    response.sequence = static_cast<uint16_t>(record[kSequenceField] | record[kSequenceField + 1] << 8);
    response.command = record[kCommandField];
    response.resultA = ReadLe32(&record[kResultAField]);
    response.statusB = static_cast<int32_t>(ReadLe32(&record[kStatusBField]));
    return response;
}

bool Answers(const Response& response, const Request& request)
{
    return response.sequence == request.sequence && response.command == request.command;
}

} // namespace bootloader
