// The unit's register map: coefficient numbers, bus addresses, codes and bit fields, and the
// small conversions between them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// Coefficient numbers. Ranges give their first register; the count follows.
constexpr uint32_t COEFF_MIX_GAIN = 0;             // 0-51: input c has left gain 2c, right gain 2c + 1
constexpr uint32_t COEFF_MIX_GAIN_COUNT = 52;
constexpr uint32_t COEFF_SOURCE_GAIN = 52;         // 52-79: source gains of the output pairs
constexpr uint32_t COEFF_SOURCE_GAIN_COUNT = 28;
constexpr uint32_t COEFF_OUTPUT_CONTROL = 80;      // 80-83: control words of outputs 1+2 .. 7+8
constexpr uint32_t COEFF_OUTPUT_CONTROL_COUNT = 4;
constexpr uint32_t COEFF_SAMPLE_RATE = 84;         // sample-rate code 1-7
constexpr uint32_t COEFF_OUTPUT_LINK = 85;         // link word
constexpr uint32_t COEFF_VOLUME_KNOB = 86;         // bits 0-7: front-panel knob, read-only
constexpr uint32_t COEFF_DIM = 87;                 // front-panel dim, non-zero is on
constexpr uint32_t COEFF_MUTE = 88;                // front-panel mute, non-zero is on
constexpr uint32_t COEFF_TEST = 90;                // any successful read proves commands arrive
constexpr uint32_t COEFF_PSU_HEADROOM = 91;
constexpr uint32_t COEFF_CLOCK_SOURCE = 93;        // bits 0-7 sync-source code, bits 8-15 sync status
constexpr uint32_t COEFF_NAME = 94;                // 94-97: the unit's name, 4 characters each
constexpr uint32_t COEFF_NAME_COUNT = 4;
constexpr uint32_t COEFF_PHANTOM_1_4 = 98;
constexpr uint32_t COEFF_PHANTOM_5_8 = 99;
constexpr uint32_t COEFF_INSERT_1 = 100;           // input 5 is the insert of input 1
constexpr uint32_t COEFF_INSERT_2 = 101;           // input 6 is the insert of input 2
constexpr uint32_t COEFF_IDENTIFY = 102;
constexpr uint32_t COEFF_AC3 = 103;                // AC3 passthrough
constexpr uint32_t COEFF_MIDI_THRU = 104;
constexpr uint32_t COEFF_SAVE = 108;               // writing 0 saves the current settings
constexpr uint32_t COEFF_DIGIPS = 110;             // status word, read-only
constexpr uint32_t COEFF_TRACK_MODE = 111;         // 1 tracking, 0 mixing
constexpr uint32_t COEFF_REDUCED_AVC_MODEL = 112;  // 1 turns the ADAT inputs off
constexpr uint32_t COEFF_STANDALONE = 114;         // the guard value leaves standalone mode
constexpr uint32_t COEFF_OPENED = 117;             // written with kOpenedValue after each open
constexpr uint32_t COEFF_HW_MONITORING = 118;      // all ones on, 0 off

namespace UnitRegisters {

// Written to COEFF_STANDALONE to take the unit out of standalone mode.
constexpr uint32_t kStandaloneGuardValue = 0x6A5C;

constexpr uint32_t kOpenedValue = 18;
constexpr uint32_t kIdentifyValue = 0x801;
constexpr uint32_t kLinkWordLinked = 0x1FF;
constexpr uint32_t kLinkWordUnlinked = 0x11;
constexpr uint32_t kMonitoringOn = 0xFFFFFFFF;
constexpr uint32_t kKnobMask = 0xFF;

// Bus addresses. Coefficients are big-endian quadlets at kCoeffAddressHi : 4N.
constexpr uint16_t kCoeffAddressHi = 0x0001;
constexpr uint32_t kCoeffCount = 128;              // the register file the unit decodes
constexpr uint16_t kBlockListAddressHi = 0x0001;
constexpr uint32_t kBlockListAddressLo = 0x00010000;
constexpr uint32_t kPairBytes = 8;                 // coefficient number then value, both big-endian

constexpr uint32_t CoeffAddressLo(uint32_t id) { return 4 * id; }

// Sample rates by code - 1; code 7 stands for any other rate.
constexpr std::array<int, 6> kSampleRates = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kOtherRateCode = 7;

constexpr int RateToCode(int hz)
{
    for (size_t i = 0; i < kSampleRates.size(); ++i)
        if (kSampleRates[i] == hz)
            return static_cast<int>(i) + 1;
    return kOtherRateCode;
}
// 0 for code 7 and for codes outside 1-7.
constexpr int CodeToRate(int code)
{
    return code >= 1 && code <= static_cast<int>(kSampleRates.size()) ? kSampleRates[code - 1] : 0;
}
constexpr int RateBand(int code) { return (code + 1) / 2; }

// Sync-source codes (byte 0 of COEFF_CLOCK_SOURCE) and their names in the log.
constexpr int kSyncInternal = 0;
constexpr int kSyncNone = 1;
constexpr int kSyncSPDIF = 2;
constexpr int kSyncADAT1 = 3;
constexpr int kSyncADAT2 = 4;
constexpr int kSyncWordClock = 5;
constexpr std::array<std::string_view, 6> kSyncSourceLogNames = {"internal", "", "S/PDIF", "ADAT 1", "ADAT 2",
                                                                  "wordclock"};

constexpr std::string_view SyncSourceLogName(int code)
{
    return code >= 0 && code < static_cast<int>(kSyncSourceLogNames.size()) ? kSyncSourceLogNames[code] : "";
}
constexpr int ClockSourceCode(uint32_t value) { return static_cast<int>(value & 0xFF); }
constexpr int SyncStatus(uint32_t value) { return static_cast<int>((value >> 8) & 0xFF); }
// A write carries the code alone; the sync status is the unit's.
constexpr uint32_t ClockSourceValue(int code) { return static_cast<uint32_t>(code) & 0xFF; }

// The status word COEFF_DIGIPS.
constexpr uint32_t kStatusRunningLocked = 0x3;     // both bits: play and record run, clock locked
constexpr uint32_t kStatusWriteOK = 0x4;
constexpr uint32_t kStatusStandalone = 0x8;
constexpr uint32_t kLockFieldMask = 0x3;
constexpr uint32_t kLockFieldLocked = 1;
enum class LockInput { SPDIF, ADAT1, ADAT2 };

constexpr int LockShift(LockInput input)
{
    return input == LockInput::SPDIF ? 8 : input == LockInput::ADAT1 ? 16 : 24;
}
constexpr bool IsRunningLocked(uint32_t status) { return (status & kStatusRunningLocked) == kStatusRunningLocked; }
constexpr bool IsWriteOK(uint32_t status) { return (status & kStatusWriteOK) != 0; }
constexpr bool IsStandalone(uint32_t status) { return (status & kStatusStandalone) != 0; }
constexpr uint32_t LockField(uint32_t status, LockInput input) { return (status >> LockShift(input)) & kLockFieldMask; }
constexpr bool IsInputLocked(uint32_t status, LockInput input) { return LockField(status, input) == kLockFieldLocked; }

// The unit's name: 16 8-bit characters, first of each four in bits 24-31, padded with 0 bytes.
constexpr uint32_t kNameChars = 16;
using PackedName = std::array<uint32_t, COEFF_NAME_COUNT>;
using UnpackedName = std::array<char, kNameChars + 1>;   // NUL-terminated

constexpr PackedName PackName(std::string_view name)
{
    PackedName words{};
    for (uint32_t i = 0; i < kNameChars && i < name.size(); ++i)
        words[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(name[i])) << (24 - 8 * (i % 4));
    return words;
}
constexpr UnpackedName UnpackName(const PackedName& words)
{
    UnpackedName name{};
    for (uint32_t i = 0; i < kNameChars; ++i)
        name[i] = static_cast<char>((words[i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
    return name;
}

// Firmware version word: major bits 24-31, minor 16-23, build 0-15.
struct FirmwareVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};
constexpr FirmwareVersion DecodeFirmwareVersion(uint32_t word)
{
    return {word >> 24, (word >> 16) & 0xFF, word & 0xFFFF};
}
constexpr uint32_t EncodeFirmwareVersion(uint32_t major, uint32_t minor, uint32_t build)
{
    return ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | (build & 0xFFFF);
}

// Byte order helpers: coefficient values and AV/C pairs are big-endian, the boot block little-endian.
constexpr uint32_t ReverseBytes(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
constexpr uint32_t LoadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
        | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
constexpr void StoreBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
constexpr uint32_t LoadLE32(const uint8_t* p)
{
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}
constexpr void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace UnitRegisters
