/*
 * Turns a list of parameter values into a one-chunk file image and back, and words the messages
 * for files that fail. Build fills in the chunk before the header, because the header's checksum
 * also covers the chunk. Read goes the other way in a fixed order, identifier and version, then
 * length, then checksums and chunks, so each step can rely on the bounds proved before it.
 * ReadFromDisk supplies the bytes and file size that Read needs, and the two public FailureText
 * overloads take either its errno value or Read's refusal.
 */
#include "app/MixFile.h"

#include "app/AppTexts.h"
#include "platform/RegularFile.h"
#include "protocol/Identity.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace MixFile {

namespace {

constexpr size_t kWordBytes = 4;
constexpr size_t kIdOffset = 0;
constexpr size_t kVersionOffset = 4;
constexpr size_t kLengthOffset = 8;
constexpr size_t kChecksumOffset = 12;
constexpr size_t kChunkCountOffset = 16;
constexpr size_t kChunkLengthOffset = 4;   // within a chunk
constexpr size_t kChunkChecksumOffset = 8; // within a chunk
constexpr uint64_t kAllOnesGUID = ~0ull;

size_t ChunkBytes(size_t valueCount)
{
    return kChunkHeaderBytes + kWordBytes * valueCount;
}

// A chunk passes when it lies wholly within the first `fileLength` bytes, is at least a header long and at
// most `maxValues` values long, has identifier 0 and the checksum over its length ÷ 4 words.
bool CheckChunk(std::span<const uint8_t> bytes, size_t offset, size_t fileLength, size_t maxValues,
                uint32_t* length)
{
    // The offset is compared first so that the unsigned subtraction cannot wrap; the later test of
    // the length against what is left relies on the same.
    if (offset > fileLength || fileLength - offset < kChunkHeaderBytes)
        return false;
    const uint8_t* chunk = bytes.data() + offset;
    *length = ReadWordLE(chunk + kChunkLengthOffset);
    if (ReadWordLE(chunk) != kChunkId || *length < kChunkHeaderBytes || *length > ChunkBytes(maxValues) ||
        *length > fileLength - offset)
        return false;
    return Checksum(bytes, offset, *length / kWordBytes, offset + kChunkChecksumOffset) ==
           ReadWordLE(chunk + kChunkChecksumOffset);
}

} // namespace

size_t FileSize(size_t valueCount)
{
    return kHeaderBytes + ChunkBytes(valueCount);
}

uint32_t ReadWordLE(const uint8_t* bytes)
{
    // Working byte by byte makes the result independent of the host's byte order and of alignment:
    // 78 56 34 12 gives 0x12345678. The casts come before the shifts because a byte promoted to
    // int could reach the sign bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteWordLE(uint8_t* bytes, uint32_t word)
{
    for (size_t k = 0; k < kWordBytes; ++k)
        bytes[k] = static_cast<uint8_t>(word >> (8 * k));
}

uint32_t Checksum(std::span<const uint8_t> bytes, size_t offset, size_t words, size_t skipOffset)
{
    uint32_t sum = 0;
    for (size_t k = 0; k < words; ++k) {
        const size_t at = offset + kWordBytes * k;
        // A stored checksum cannot count itself. The comparison is between byte offsets from the
        // start of the file, so for a chunk the caller must pass the chunk's offset plus 8, not 8
        // alone.
        if (at != skipOffset)
            sum += ReadWordLE(bytes.data() + at);
    }
    return sum;
}

std::vector<uint8_t> Build(uint32_t fileId, uint32_t version, std::span<const float> values)
{
    std::vector<uint8_t> bytes(FileSize(values.size()));
    uint8_t* chunk = bytes.data() + kFirstChunkOffset;
    const size_t chunkLength = ChunkBytes(values.size());
    WriteWordLE(chunk, kChunkId);
    WriteWordLE(chunk + kChunkLengthOffset, static_cast<uint32_t>(chunkLength));
    for (size_t i = 0; i < values.size(); ++i)
        WriteWordLE(chunk + kChunkHeaderBytes + kWordBytes * i, std::bit_cast<uint32_t>(values[i]));
    // Must follow the values and precede the file checksum, which sums this word too.
    WriteWordLE(chunk + kChunkChecksumOffset,
                Checksum(bytes, kFirstChunkOffset, chunkLength / kWordBytes, kFirstChunkOffset + kChunkChecksumOffset));

    WriteWordLE(bytes.data() + kIdOffset, fileId);
    WriteWordLE(bytes.data() + kVersionOffset, version);
    WriteWordLE(bytes.data() + kLengthOffset, static_cast<uint32_t>(bytes.size()));
    WriteWordLE(bytes.data() + kChunkCountOffset, 1);
    WriteWordLE(bytes.data() + kChecksumOffset, Checksum(bytes, 0, bytes.size() / kWordBytes, kChecksumOffset));
    return bytes;
}

ReadResult Read(std::span<const uint8_t> bytes, uint64_t fileSize, uint32_t fileId, uint32_t version,
                size_t maxValues, std::vector<float>* values)
{
    // Files too short for a check's words get that check's refusal: the header cannot be trusted.
    const size_t size = bytes.size();
    if (size < kLengthOffset)
        return ReadResult::kTooOld;
    if (ReadWordLE(bytes.data() + kIdOffset) != fileId || ReadWordLE(bytes.data() + kVersionOffset) != version)
        return ReadResult::kTooOld;
    // A file cut off at kMaxFileBytes fails here, since its real size differs from the bytes held;
    // so do 8 to 11 bytes, too few for the length word.
    if (fileSize != size || size < kChecksumOffset)
        return ReadResult::kWrongLength;
    const uint32_t fileLength = ReadWordLE(bytes.data() + kLengthOffset);
    // The length is compared with the size rounded down to whole words: a 759-byte file passes
    // with a length word of 756, and its last three bytes are ignored.
    if (fileLength != (size & ~(kWordBytes - 1)))
        return ReadResult::kWrongLength;
    // Guards the reads of the checksum and chunk count below, which need all 20 header bytes.
    if (fileLength < kHeaderBytes)
        return ReadResult::kCorrupt;

    if (Checksum(bytes, 0, fileLength / kWordBytes, kChecksumOffset) != ReadWordLE(bytes.data() + kChecksumOffset))
        return ReadResult::kCorrupt;
    // Every chunk is at least a header long and lies within the file, so the walk ends within the file
    // whatever the count says.
    const uint32_t chunkCount = ReadWordLE(bytes.data() + kChunkCountOffset);
    size_t offset = kFirstChunkOffset;
    for (uint32_t k = 0; k < chunkCount; ++k) {
        uint32_t length = 0;
        if (!CheckChunk(bytes, offset, fileLength, maxValues, &length))
            return ReadResult::kCorrupt;
        // CheckChunk has bounded length by the bytes left, so offset never passes fileLength.
        offset += length;
    }

    // Only a file that claims no chunk gets here with the first chunk unchecked.
    if (fileLength - kFirstChunkOffset < kChunkHeaderBytes)
        return ReadResult::kCorrupt;
    const uint8_t* chunk = bytes.data() + kFirstChunkOffset;
    const uint32_t length = ReadWordLE(chunk + kChunkLengthOffset);
    // With a count of 1 or more the loop has already proved these fields, so this outcome needs a
    // count of 0.
    if (ReadWordLE(chunk) != kChunkId || length > ChunkBytes(maxValues))
        return ReadResult::kNoValues;
    if (length < kChunkHeaderBytes || length > fileLength - kFirstChunkOffset)
        return ReadResult::kCorrupt;

    // A chunk length of 736 gives (736 - 12) / 4 = 181 values.
    const size_t count = (length - kChunkHeaderBytes) / kWordBytes;
    // The caller's list is first touched here, so any other result leaves it as it was.
    values->clear();
    values->reserve(count);
    for (size_t i = 0; i < count; ++i)
        values->push_back(std::bit_cast<float>(ReadWordLE(chunk + kChunkHeaderBytes + kWordBytes * i)));
    return ReadResult::kValues;
}

const char* RefusalText(ReadResult result)
{
    switch (result) {
    case ReadResult::kTooOld:
        return AppTexts::kFileTooOld;
    case ReadResult::kWrongLength:
        return AppTexts::kFileWrongLength;
    case ReadResult::kCorrupt:
        return AppTexts::kFileCorrupt;
    default:
        return "";
    }
}

int ReadFromDisk(const std::string& path, std::vector<uint8_t>* bytes, uint64_t* size,
                 platform::FileIdentity* identity)
{
    return platform::ReadRegularFile(path, kMaxFileBytes, bytes, size, identity);
}

namespace {

std::string FailureText(FileRole role, FileStep step, const std::string& path, const char* reason)
{
    return std::string(role == FileRole::kMix ? AppTexts::kMixFileFailed : AppTexts::kDefaultsFileFailed) + path +
           (step == FileStep::kRead ? AppTexts::kFileNotRead : AppTexts::kFileNotSaved) + reason + ".";
}

} // namespace

std::string FailureText(FileRole role, FileStep step, const std::string& path, int error)
{
    // Reading and saving refuse a FIFO or a device with EINVAL, whose own text would say nothing to a user.
    return FailureText(role, step, path, error == EINVAL ? AppTexts::kNotARegularFile : std::strerror(error));
}

std::string FailureText(FileRole role, const std::string& path, ReadResult refusal)
{
    const char* reason = refusal == ReadResult::kWrongLength ? AppTexts::kWrongLength
                         : refusal == ReadResult::kCorrupt   ? AppTexts::kCorrupt
                                                             : AppTexts::kNotThisFormat;
    return FailureText(role, FileStep::kRead, path, reason);
}

std::string DefaultsFileBaseName(uint64_t guid)
{
    std::string name = std::string(AppTexts::kMakerDomain) + "." + AppTexts::kDefaultsBaseName;
    if (guid != kAllOnesGUID) {
        // Serial 42 gives .0042; four is a minimum width, and the largest 16-bit serial, 65535,
        // still fits the buffer.
        char serial[16];
        std::snprintf(serial, sizeof serial, ".%04u", static_cast<unsigned>(UnitIdentity::GuidSerial(guid)));
        name += serial;
    }
    return name + AppTexts::kMixFileExtension;
}

} // namespace MixFile
