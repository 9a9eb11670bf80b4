// The mix file format: little-endian 32-bit words; a header (identifier, version, length, checksum, chunk
// count) and chunks of normalised parameter values, each with its own checksum. Pure functions on bytes.
#pragma once
#include "platform/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace MixFile {

constexpr size_t kHeaderBytes = 20;
constexpr size_t kChunkHeaderBytes = 12;
constexpr uint32_t kChunkId = 0;
constexpr size_t kFirstChunkOffset = kHeaderBytes;
// Far above any file the program writes (756 bytes); a larger file is refused without being read whole.
constexpr size_t kMaxFileBytes = 1 << 20;

enum class ReadResult {
    kValues,       // the checks passed; the values of the chunk at byte 20 are in the list
    kNoValues,     // the checks passed, but the chunk at byte 20 is none to take values from
    kTooOld,       // another identifier or version
    kWrongLength,  // the length word is not the file's size
    kCorrupt,      // a checksum, or a chunk's identifier, length or place
};

// 32 + 4 × the value count.
size_t FileSize(size_t valueCount);

// Sum of `words` words from `offset`, modulo 2^32, with the word at `skipOffset` counted as 0. The words
// must lie within `bytes`.
uint32_t Checksum(std::span<const uint8_t> bytes, size_t offset, size_t words, size_t skipOffset);

uint32_t ReadWordLE(const uint8_t* bytes);
void WriteWordLE(uint8_t* bytes, uint32_t word);

// A file of one chunk holding `values`, both checksums filled in.
std::vector<uint8_t> Build(uint32_t fileId, uint32_t version, std::span<const float> values);

// Checks the file and, when it passes, replaces `values` with the values of the chunk at byte 20.
// `bytes` is the file's content, or its first kMaxFileBytes when `fileSize` is larger. A chunk may hold
// at most `maxValues` values. Nothing is read beyond `bytes`.
ReadResult Read(std::span<const uint8_t> bytes, uint64_t fileSize, uint32_t fileId, uint32_t version,
                size_t maxValues, std::vector<float>* values);

// The message a refusal shows; empty for the two outcomes that are no refusal.
const char* RefusalText(ReadResult result);

// Reads a mix file from disk: at most kMaxFileBytes into `bytes`, the file's whole size into `size`, and
// when asked the identity of the file read into `identity`. 0, or an errno value when it cannot be opened,
// is no regular file (EINVAL, EISDIR) or a read fails.
int ReadFromDisk(const std::string& path, std::vector<uint8_t>* bytes, uint64_t* size,
                 platform::FileIdentity* identity = nullptr);

enum class FileRole { kMix, kDefaults };
enum class FileStep { kRead, kSave };
// The error box's text for a file that could not be read or saved: which file, what failed, and why
// (`error`, an errno value from ReadFromDisk or a save; EINVAL says the file is no regular one).
std::string FailureText(FileRole role, FileStep step, const std::string& path, int error);
// The same for a file read whole that the checks refused.
std::string FailureText(FileRole role, const std::string& path, ReadResult refusal);

// The defaults file's name (no folder) for a unit GUID: the serial in its low 16 bits, as four digits
// at least, unless every bit is 1.
std::string DefaultsFileBaseName(uint64_t guid);

} // namespace MixFile
