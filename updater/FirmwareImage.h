// Firmware image files: header checks, reading a file whole, choosing the image and comparing versions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// Header words (byte offsets, little-endian).
constexpr size_t kSignatureOffset = 0x00;
constexpr size_t kVersionOffset = 0x1C;
constexpr size_t kHeaderVersionOffset = 0x28;
// The header ends after its last word read, at 0x5C.
constexpr size_t kHeaderSize = 0x60;
// Images are a few hundred kilobytes; anything beyond this is not an image of ours.
constexpr size_t kMaxImageSize = 16u * 1024u * 1024u;

constexpr uint32_t kSignature = 0x446F4362;         // the bytes "bCoD"
constexpr uint32_t kSignatureSwapped = 0x644F6342;  // the bytes "BcOd"

// Operands 1 to 6 of both start requests, then those that differ between the two.
constexpr size_t kStartOperandOffsets[6] = {0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C};
constexpr size_t kFirstStartOffsets[3] = {0x34, 0x38, 0x3C};
constexpr size_t kSecondStartOffsets[2] = {0x58, 0x5C};

// Image resources: type and name by the model id of the boot-information block.
constexpr const char* kResourceType = "bcd";
constexpr uint32_t kModelIdXL = 0x13;
constexpr uint32_t kModelIdSL = 0x14;
// Every model id that has an image.
constexpr uint32_t kModelIds[] = {kModelIdXL, kModelIdSL};
// "DeckXL", "DeckSL", or nullptr for a model without an image.
const char* ResourceName(uint32_t modelId);

enum class Verdict { Valid, TooShort, TooLong, BadSignature };
// Size first, so no header word is read from a file too short to hold one.
Verdict Check(const uint8_t* data, size_t size);
// The header word at `offset`; the caller has checked the size.
uint32_t HeaderWord(const uint8_t* data, size_t offset);
bool HeaderVersionSupported(uint32_t headerVersion);

// Reads `path` whole into `image`, only when it is a regular file: it is opened without blocking, so a
// FIFO or a device is refused before anything waits on it or reads without end. 0, or an errno value:
// EFBIG above kMaxImageSize, ENOEXEC below kHeaderSize (both: there, but no image), EINVAL for a file
// that is no regular one, EISDIR for a folder, EIO when it shrinks while read. `image` is left empty
// on failure.
int ReadImageFile(const std::string& path, std::vector<uint8_t>& image);

enum class VersionStep { Downgrade, Same, Upgrade };
// Whole unsigned words: the major version decides first.
VersionStep CompareVersions(uint32_t unitVersion, uint32_t imageVersion);

} // namespace firmware
