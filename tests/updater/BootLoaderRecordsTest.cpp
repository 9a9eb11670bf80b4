/*
 * Checks how boot loader requests are turned into fixed-size records and how responses are read
 * back, byte by byte. A request gets its operands from MakeRequest and its protocol word and
 * sequence number before encoding; a decoded response counts as its answer only if sequence number
 * and command both match.
 */
#include "updater/BootLoaderRecords.h"

#include "protocol/BootLoaderMap.h"

#include <gtest/gtest.h>

using namespace bootloader;

TEST(BootLoaderRecords, RequestIsLittleEndianWithUnusedOperandsZero)
{
    Request request = MakeRequest(kCmdSendBlock, {7, 0x00012345, 0x4000});
    request.protocolWord = 0xA1B2C3D4;
    request.sequence = 0x0102;
    // Encoding comes last because the protocol word and sequence number are set after MakeRequest.
    // The record beyond the 24 listed bytes must be zero too.
    const Record record = EncodeRequest(request);

    const uint8_t expected[24] = {
        0xD4, 0xC3, 0xB2, 0xA1,  // protocol word
        0x02, 0x01,              // sequence number
        0x05,                    // command
        0x03,                    // operands used
        0x07, 0x00, 0x00, 0x00,  // block number
        0x45, 0x23, 0x01, 0x00,  // byte offset
        0x00, 0x40, 0x00, 0x00,  // length
        0x00, 0x00, 0x00, 0x00,  // first unused operand
    };
    for (size_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(record[i], expected[i]) << "byte " << i;
    for (size_t i = sizeof expected; i < record.size(); ++i)
        EXPECT_EQ(record[i], 0) << "byte " << i;
}

TEST(BootLoaderRecords, ResponseFieldsAreReadLittleEndianAndStatusIsSigned)
{
    Record record{};
    // The 0xEE bytes fill places that the checks do not look at. Four 0xFF bytes must decode to
    // -1, not to 4294967295.
    const uint8_t head[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0x34, 0x12, 0x06, 0xEE,
                              0x00, 0x40, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(head), std::end(head), record.begin());
    const Response response = DecodeResponse(record);
    EXPECT_EQ(response.sequence, 0x1234);
    EXPECT_EQ(response.command, 6);
    EXPECT_EQ(response.resultA, 0x4000u);
    EXPECT_EQ(response.statusB, -1);
}

TEST(BootLoaderRecords, AResponseAnswersOnlyWhenBothEchoesMatch)
{
    Request request = MakeRequest(kCmdSendBlock, {});
    request.sequence = 9;
    struct Case {
        uint16_t sequence;
        uint8_t command;
        bool answers;
    } cases[] = {
        {9, kCmdSendBlock, true},
        {8, kCmdSendBlock, false},  // the previous request's answer
        {9, kCmdEndUpdate, false},
        {0, 0, false},              // a cleared record
    };
    for (const Case& c : cases) {
        Response response;
        response.sequence = c.sequence;
        response.command = c.command;
        EXPECT_EQ(Answers(response, request), c.answers) << c.sequence << "/" << int(c.command);
    }
}

TEST(BootLoaderRecords, TheDataWindowEndsAtTheResponseRecord)
{
    // The data starts 0x40 bytes after the request record, so 0x40 + 0x7FC0 puts its end at
    // 0x8000.
    EXPECT_EQ(bootloader::kRequestDataWindow, 0x7FC0u);
}
