// What the simulated boot loader keeps outside itself: the unit's state folder and firmware-version
// file, and the firmware images it accepts.
#include "sim/SimBootLoader.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "protocol/Registers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace platform::sim {

namespace {

constexpr const char* kVersionFileName = "firmware-version";

// Adds the slash only when it is missing, so a folder may be given either way.
std::string JoinPath(const std::string& dir, const char* name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

} // namespace

uint64_t MakeUnitGuid(uint32_t modelField, uint16_t serial)
{
    // The arguments change places here: UnitIdentity takes the serial first.
    return UnitIdentity::MakeUnitGuid(serial, modelField);
}

std::string UnitStateDir(uint64_t guid)
{
    char name[32];
    // The GUID is padded to 16 digits, which gives every unit a name of 22 characters, well within
    // the buffer.
    std::snprintf(name, sizeof name, "unit-%016llx/", static_cast<unsigned long long>(guid));
    return platform::StatePath(std::string("sim/") + name);
}

uint32_t ReadFirmwareVersionFile(const std::string& dir, uint32_t fallback)
{
    // Without this test JoinPath would turn an empty folder into "/firmware-version", a file at
    // the root.
    if (dir.empty())
        return fallback;
    // Eight digits and a newline; anything longer, or not a regular file, is not a version of ours.
    constexpr size_t kDigits = 8;
    std::vector<uint8_t> bytes;
    if (ReadWholeRegularFile(JoinPath(dir, kVersionFileName), kDigits + 1, &bytes) != 0)
        return fallback;
    const size_t size = bytes.size();
    const char* text = reinterpret_cast<const char*>(bytes.data());
    // The size is tested first, so all_of never looks past the bytes read. Uppercase is refused
    // here although from_chars would take it: "01040118" gives 0x01040118, while "0104011A" gives
    // the fallback.
    const bool wellFormed = (size == kDigits || (size == kDigits + 1 && text[kDigits] == '\n')) &&
                            std::all_of(text, text + kDigits, [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                            });
    uint32_t version = 0;
    if (!wellFormed || std::from_chars(text, text + kDigits, version, 16).ec != std::errc())
        return fallback;
    return version;
}

bool WriteFirmwareVersionFile(const std::string& dir, uint32_t version)
{
    if (!platform::MakeDirs(dir))
        return false;
    char text[16];
    // Always nine characters, the form ReadFirmwareVersionFile accepts: 0x01040118 becomes
    // "01040118" and a newline.
    int length = std::snprintf(text, sizeof text, "%08x\n", static_cast<unsigned>(version));
    const std::string_view content(text, static_cast<size_t>(length));
    return WriteFileAtomically(JoinPath(dir, kVersionFileName), content) == 0;
}

uint32_t SimImageChecksum(const uint8_t* data, size_t size)
{
    // FNV-1a in 32 bits: xor first, then multiply, with the unsigned wrap-around being part of the
    // algorithm. Empty input returns this start value. ImageAcceptable repeats the same sum, so a
    // change here makes images written earlier unacceptable.
    uint32_t hash = 0x811C9DC5;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x01000193;
    }
    return hash;
}

std::vector<uint8_t> MakeSimFirmwareImage(uint32_t modelId, uint32_t version, size_t size)
{
    using UnitRegisters::StoreLE32;
    std::vector<uint8_t> image(std::max<size_t>(size, firmware::kHeaderSize));
    // The same bytes for the same size on every machine.
    firmware::SimulatorPayload payload(version);
    // The payload must be complete before the checksum below is taken over it. The header is left
    // out of that sum, so its words can be filled in afterwards in any order.
    for (size_t i = firmware::kHeaderSize; i < image.size(); ++i)
        image[i] = payload.Next();
    uint8_t* header = image.data();
    StoreLE32(header, firmware::kSignature);
    StoreLE32(header + kSimImageModelOffset, modelId);
    // The length is that of the raised image, not the size asked for, since ImageAcceptable
    // compares it with the number of bytes received.
    StoreLE32(header + kSimImageLengthOffset, static_cast<uint32_t>(image.size()));
    StoreLE32(header + kSimImageChecksumOffset,
              SimImageChecksum(header + firmware::kHeaderSize, image.size() - firmware::kHeaderSize));
    StoreLE32(header + firmware::kVersionOffset, version);
    StoreLE32(header + firmware::kHeaderVersionOffset, 1);
    std::copy(firmware::kSimulatorMark.begin(), firmware::kSimulatorMark.end(), header + firmware::kSimulatorMarkOffset);
    // Words the start requests carry but the simulated boot loader does not interpret.
    constexpr struct { size_t offset; uint32_t value; } kFixedWords[] = {
        {0x14, 0x00010000}, {0x18, 0x00000100}, {0x34, 0x00000020}, {0x38, 0x10000000},
        {0x3C, 0x00400000}, {0x58, 0x10400000}, {0x5C, 0x00040000},
    };
    for (const auto& word : kFixedWords)
        StoreLE32(header + word.offset, word.value);
    return image;
}

int WriteSimFirmwareImage(const std::string& path, uint32_t modelId, uint32_t version, size_t size)
{
    // The image is built in memory first, then handed over whole to be written in one atomic step.
    return WriteFileAtomically(path, MakeSimFirmwareImage(modelId, version, size));
}

} // namespace platform::sim
