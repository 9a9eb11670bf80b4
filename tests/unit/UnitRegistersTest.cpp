
/*
 * Pins down the numbers and bit layouts used to talk to the unit: coefficient numbers, rate and
 * clock codes, the status word, packed names, firmware version, GUID and byte order. Expected
 * values are written as literals instead of being computed from the same headers, so a changed
 * constant or shift fails here. The tests need no bus or simulated unit and share no state, so
 * they can run in any order. The table-driven ones use EXPECT checks, so one wrong row does not
 * hide the rows after it.
 */
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "protocol/Registers.h"

#include <gtest/gtest.h>

#include <string>

using namespace UnitIdentity;
using namespace UnitRegisters;

namespace {

TEST(UnitRegisters, CoefficientNumbersAndAddresses)
{
    struct Row {
        uint32_t id;
        uint32_t expected;
    };
    const Row rows[] = {
        {COEFF_MIX_GAIN, 0}, {COEFF_SOURCE_GAIN, 52}, {COEFF_OUTPUT_CONTROL, 80}, {COEFF_SAMPLE_RATE, 84},
        {COEFF_OUTPUT_LINK, 85}, {COEFF_VOLUME_KNOB, 86}, {COEFF_DIM, 87}, {COEFF_MUTE, 88}, {COEFF_TEST, 90},
        {COEFF_PSU_HEADROOM, 91}, {COEFF_CLOCK_SOURCE, 93}, {COEFF_NAME, 94}, {COEFF_PHANTOM_1_4, 98},
        {COEFF_PHANTOM_5_8, 99}, {COEFF_INSERT_1, 100}, {COEFF_INSERT_2, 101}, {COEFF_IDENTIFY, 102},
        {COEFF_AC3, 103}, {COEFF_MIDI_THRU, 104}, {COEFF_SAVE, 108}, {COEFF_DIGIPS, 110},
        {COEFF_TRACK_MODE, 111}, {COEFF_REDUCED_AVC_MODEL, 112}, {COEFF_STANDALONE, 114}, {COEFF_OPENED, 117},
        {COEFF_HW_MONITORING, 118},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.id, row.expected);
    // The three gain and output blocks must be contiguous: 0 + 52 = 52, 52 + 28 = 80 and 80 + 4 =
    // 84. Changing a count without moving the next block breaks this.
    EXPECT_EQ(COEFF_MIX_GAIN + COEFF_MIX_GAIN_COUNT, COEFF_SOURCE_GAIN);
    EXPECT_EQ(COEFF_SOURCE_GAIN + COEFF_SOURCE_GAIN_COUNT, COEFF_OUTPUT_CONTROL);
    EXPECT_EQ(COEFF_OUTPUT_CONTROL + COEFF_OUTPUT_CONTROL_COUNT, COEFF_SAMPLE_RATE);
    // Each coefficient takes four bytes of address space: 110 * 4 = 440 = 0x1B8.
    EXPECT_EQ(CoeffAddressLo(COEFF_DIGIPS), 0x1B8u);
    EXPECT_EQ(kBlockListAddressLo, 0x00010000u);
    EXPECT_EQ(bootloader::kBootInfoAddress, 0xC8020000u);
    EXPECT_EQ(bootloader::kBootInfoSize, 104u);
}

TEST(UnitRegisters, RatesMapToCodesAndBands)
{
    struct Row {
        int hz;
        int code;
        int band;
    };
    // Only exact rates get their own code: 44101 falls to code 7 and band 4, just like 0 and -1.
    const Row rows[] = {
        {44100, 1, 1}, {48000, 2, 1}, {88200, 3, 2}, {96000, 4, 2}, {176400, 5, 3}, {192000, 6, 3},
        {22050, 7, 4}, {0, 7, 4},     {-1, 7, 4},    {44101, 7, 4},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RateToCode(row.hz), row.code) << row.hz;
        EXPECT_EQ(RateBand(row.code), row.band) << row.hz;
    }
    // Code 7 stands for every unlisted rate, so it cannot be turned back into one and gives 0, as
    // do codes 0 and 8.
    const int rates[] = {0, 44100, 48000, 88200, 96000, 176400, 192000, 0, 0};
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(CodeToRate(code), rates[code]) << code;
}

TEST(UnitRegisters, SyncSourceLogNames)
{
    const char* names[] = {"internal", "", "S/PDIF", "ADAT 1", "ADAT 2", "wordclock", "", ""};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(SyncSourceLogName(code), names[code]) << code;
    EXPECT_EQ(SyncSourceLogName(-1), "");
    // In 0x00000502 the low byte, 2, is the clock source and the next byte, 5, is the sync status.
    EXPECT_EQ(ClockSourceCode(0x00000502), 2);
    EXPECT_EQ(SyncStatus(0x00000502), 5);
    EXPECT_EQ(ClockSourceValue(0x1FF), 0xFFu);
}

TEST(UnitRegisters, StatusWordFields)
{
    struct Row {
        uint32_t status;
        bool runningLocked, writeOK, standalone, spdif, adat1, adat2;
    };
    // Running and locked needs bits 0 and 1 together: 0x0E has only bit 1 and 0x01010001 only bit
    // 0, so both fail. Bit 2 is write OK and bit 3 standalone. An input counts as locked only when
    // its field, in one of the three upper bytes, is exactly 1.
    const Row rows[] = {
        {0x00000103, true, false, false, true, false, false},
        {0x00000303, true, false, false, false, false, false},   // field 3 is not "locked"
        {0x00000007, true, true, false, false, false, false},
        {0x0000000E, false, true, true, false, false, false},
        {0x01010001, false, false, false, false, true, true},
        {0x02020200, false, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsRunningLocked(row.status), row.runningLocked) << std::hex << row.status;
        EXPECT_EQ(IsWriteOK(row.status), row.writeOK) << std::hex << row.status;
        EXPECT_EQ(IsStandalone(row.status), row.standalone) << std::hex << row.status;
        EXPECT_EQ(IsInputLocked(row.status, LockInput::SPDIF), row.spdif) << std::hex << row.status;
        EXPECT_EQ(IsInputLocked(row.status, LockInput::ADAT1), row.adat1) << std::hex << row.status;
        EXPECT_EQ(IsInputLocked(row.status, LockInput::ADAT2), row.adat2) << std::hex << row.status;
    }
}

TEST(UnitRegisters, NamesPackFirstCharacterHighAndStopAtSixteen)
{
    struct Row {
        std::string name;
        PackedName words;
    };
    // Bytes above 0x7F must be widened without sign: a sign-extended final 0xE9 would overwrite
    // the 0xE974 packed ahead of it. In the last row Q and R, characters 17 and 18, are dropped.
    const Row rows[] = {
        {"AB", {0x41420000, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"\xE9" "t\xE9", {0xE974E900, 0, 0, 0}},
        {"Studio", {0x53747564, 0x696F0000, 0, 0}},
        {"ABCDEFGHIJKLMNOPQR", {0x41424344, 0x45464748, 0x494A4B4C, 0x4D4E4F50}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PackName(row.name), row.words) << row.name;
}

TEST(UnitRegisters, NamesUnpackByteExactAndTerminated)
{
    const UnpackedName name = UnpackName({0xE9414243, 0x44FF0000, 0, 0});
    // The literal is split because A to D are hex digits and would otherwise be read as part of
    // the \xE9 escape.
    EXPECT_EQ(std::string(name.data()), "\xE9" "ABCD\xFF");
    EXPECT_EQ(name[16], '\0');
    // Sixteen characters fill all four words and leave no zero byte, so the terminator has to come
    // from UnpackName itself.
    const UnpackedName full = UnpackName(PackName("0123456789abcdefXYZ"));
    EXPECT_EQ(std::string(full.data()), "0123456789abcdef");
}

TEST(UnitRegisters, FirmwareVersionWord)
{
    const FirmwareVersion v = DecodeFirmwareVersion(0x01020304);
    EXPECT_EQ(v.major, 1u);
    EXPECT_EQ(v.minor, 2u);
    // The build number is the whole low half of the word: 0x0304 = 3 * 256 + 4 = 772.
    EXPECT_EQ(v.build, 772u);
    const FirmwareVersion top = DecodeFirmwareVersion(0xFFFEFFFF);
    EXPECT_EQ(top.major, 255u);
    EXPECT_EQ(top.minor, 254u);
    EXPECT_EQ(top.build, 65535u);
    EXPECT_EQ(EncodeFirmwareVersion(1, 2, 772), 0x01020304u);
}

TEST(UnitRegisters, GuidFieldsAndTest)
{
    const uint64_t xl = MakeUnitGuid(42, kModelFieldXL, 0x0C0A7E);
    // From the top: 24 bits of company id, the byte 0x01, 16 bits of model field (3) and 16 bits
    // of serial (0x2A = 42).
    EXPECT_EQ(xl, 0x0C0A7E010003002AULL);
    EXPECT_EQ(GuidSerial(xl), 42);
    EXPECT_EQ(GuidModelField(xl), 3u);
    EXPECT_TRUE(IsUnitGuid(xl, 0x0C0A7E));
    EXPECT_TRUE(IsUnitGuid(0xFF0A7E010006FFFFULL, 0x0C0A7E));   // top byte is not examined
    EXPECT_FALSE(IsUnitGuid(0x0C0A7E010004002AULL, 0x0C0A7E));  // model field 4
    EXPECT_FALSE(IsUnitGuid(0x0C0A7E020003002AULL, 0x0C0A7E));  // 0x02 in bits 32-39
    EXPECT_FALSE(IsUnitGuid(0x0C0A7F010003002AULL, 0x0C0A7E));  // another company
}

TEST(UnitRegisters, ByteOrderHelpers)
{
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(LoadBE32(bytes), 0x11223344u);
    EXPECT_EQ(LoadLE32(bytes), 0x44332211u);
    EXPECT_EQ(ReverseBytes(0x11223344u), 0x44332211u);
    uint8_t out[4] = {};
    StoreBE32(out, 0xA1B2C3D4);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[3], 0xD4);
    // The same buffer is reused, so the first byte must turn from 0xA1 to 0xD4.
    StoreLE32(out, 0xA1B2C3D4);
    EXPECT_EQ(out[0], 0xD4);
    EXPECT_EQ(out[3], 0xA1);
    // "bridgeCo" read as little-endian words.
    const uint8_t signature[8] = {'b', 'r', 'i', 'd', 'g', 'e', 'C', 'o'};
    EXPECT_EQ(LoadLE32(signature), 0x64697262u);
    EXPECT_EQ(LoadLE32(signature + 4), 0x6F436567u);
}

} // namespace
