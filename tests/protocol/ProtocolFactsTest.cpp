// The protocol's facts held against a second transcription, written out by hand: a slip in one place
// now moves the unit traffic of every layer at once.
#include "protocol/AvcFrame.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/FirmwareImageLayout.h"
#include "protocol/Identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace {

// One constant beside its hand-written value. Both widen to 64 bits, so byte offsets, 48-bit
// register addresses and whole GUIDs fit one table; inside the braces a signed constant is
// accepted only as a non-negative constant expression.
struct Fact {
    const char* name;
    uint64_t value;
    uint64_t expected;
};

// Expects rather than asserts, so one wrong fact does not hide the ones after it. The name is
// streamed because a failure is reported at the same source line whichever fact broke.
void ExpectFacts(std::initializer_list<Fact> facts)
{
    for (const Fact& fact : facts)
        EXPECT_EQ(fact.value, fact.expected) << fact.name;
}

TEST(ProtocolFacts, IdentityOfTheFamily)
{
    using namespace UnitIdentity;
    // The GUID rows check how the fields are packed: 0x0C0A7E0100030042 is company 0x0C0A7E, tag
    // 0x01, model field 0x0003 and 0x0042 in the low 16 bits. A model field that is neither 3 nor
    // 6, here 4, must give model id 0.
    ExpectFacts({
        {"company", kCompanyId, 0x0C0A7E},
        {"vendor", kVendorId, 0x0C0A7E},
        {"GUID tag", kGuidTag, 0x01},
        {"XL model field", kModelFieldXL, 3},
        {"SL model field", kModelFieldSL, 6},
        {"XL model id", kModelIdXL, 0x13},
        {"SL model id", kModelIdSL, 0x14},
        {"XL GUID", MakeUnitGuid(0x0042, kModelFieldXL), 0x0C0A7E0100030042},
        {"SL GUID", MakeUnitGuid(0x0C23, kModelFieldSL), 0x0C0A7E0100060C23},
        {"XL model id by GUID", ModelIdForGuid(0x0C0A7E0100030042), 0x13},
        {"SL model id by GUID", ModelIdForGuid(0x0C0A7E0100060042), 0x14},
        {"other model id by GUID", ModelIdForGuid(0x0C0A7E0100040042), 0},
    });
    // The views make these comparisons of text, not of pointers.
    EXPECT_EQ(std::string_view(kManufacturerName), "Orvalen");
    EXPECT_EQ(std::string_view(kProductXL), "DeckXL");
    EXPECT_EQ(std::string_view(kProductSL), "DeckSL");
}

TEST(ProtocolFacts, BootLoaderMap)
{
    using namespace bootloader;
    // The addresses and sizes depend on each other: the request data starts one 64-byte record
    // after the request, 0xC8021000 + 0x40 = 0xC8021040.
    ExpectFacts({
        {"node id", kNodeId, 0},
        {"address_hi", kAddressHi, 0xFFFF},
        {"boot information", kBootInfoAddress, 0xC8020000},
        {"request", kRequestAddress, 0xC8021000},
        {"request data", kRequestDataAddress, 0xC8021040},
        {"response", kResponseAddress, 0xC8029000},
        {"boot information bytes", kBootInfoSize, 104},
        {"protocol word offset", kProtocolWordOffset, 0x08},
        {"boot loader word offset", kBootLoaderWordOffset, 0x0C},
        {"model id offset", kModelIdOffset, 0x18},
        {"firmware version offset", kFirmwareVersionOffset, 0x34},
        {"record bytes", kRecordSize, 64},
        {"operands", kMaxOperands, 14},
        {"reset", kCmdReset, 2},
        {"begin update", kCmdBeginUpdate, 4},
        {"send block", kCmdSendBlock, 5},
        {"end update", kCmdEndUpdate, 6},
        {"restore normal operation", kCmdRestoreNormalOperation, 0x11},
        {"start application", kResetStartApplication, 0},
        {"halt in boot loader", kResetHaltInBootLoader, 1},
    });
    EXPECT_EQ(kBootInfoSignature, std::string_view("bridgeCo", 8));
}

TEST(ProtocolFacts, AvcFrameLayout)
{
    using namespace UnitRegisters;
    // The header rows must agree: the company fills bytes 3 to 5, the command is byte 6, the count
    // byte 7, and the pairs start at 8. Two pairs give 8 + 2 * 8 = 24 bytes.
    ExpectFacts({
        {"FCP command register", kFcpCommandAddress, 0xFFFFF0000B00},
        {"FCP response register", kFcpResponseAddress, 0xFFFFF0000D00},
        {"FCP register bytes", kFcpRegisterSize, 512},
        {"largest frame", kAVCMaxFrameBytes, 512},
        {"control", kAVCControl, 0x00},
        {"status", kAVCStatus, 0x01},
        {"not implemented", kAVCNotImplemented, 0x08},
        {"accepted", kAVCAccepted, 0x09},
        {"rejected", kAVCRejected, 0x0A},
        {"stable", kAVCStable, 0x0C},
        {"interim", kAVCInterim, 0x0F},
        {"unit subunit", kAVCSubunitUnit, 0xFF},
        {"vendor-dependent", kAVCOpcodeVendorDependent, 0x00},
        {"coefficient list", kAVCCoeffListCommand, 0x03},
        {"company at", kAVCCompanyOffset, 3},
        {"command at", kAVCCommandOffset, 6},
        {"count at", kAVCCountOffset, 7},
        {"header bytes", kAVCHeaderBytes, 8},
        {"frame of two pairs", AVCFrameBytes(2), 24},
    });
}

TEST(ProtocolFacts, FirmwareImageHeader)
{
    using namespace firmware;
    // The swapped signature flips bit 0x20 in each byte (0x44 becomes 0x64); it is not the
    // byte-reversed value. Array index 0 is operand 1, so index 5 is operand 6, which shares
    // offset 0x1C with the version.
    ExpectFacts({
        {"signature", kSignature, 0x446F4362},
        {"signature swapped", kSignatureSwapped, 0x644F6342},
        {"version", kVersionOffset, 0x1C},
        {"header version", kHeaderVersionOffset, 0x28},
        {"header bytes", kHeaderSize, 0x60},
        {"start operand 1", kStartOperandOffsets[0], 0x08},
        {"start operand 6", kStartOperandOffsets[5], 0x1C},
        {"first start operand 7", kFirstStartOffsets[0], 0x34},
        {"second start operand 8", kSecondStartOffsets[0], 0x58},
    });
}

} // namespace
