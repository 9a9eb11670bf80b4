// Firmware image files: header checks, reading a file whole, choosing the image and comparing versions.
#pragma once
#include "protocol/FirmwareImageLayout.h"
#include "protocol/Identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// Images are a few hundred kilobytes; anything beyond this is not an image of ours.
constexpr size_t kMaxImageSize = 16u * 1024u * 1024u;

// Image resources: type and name by the model id of the boot-information block.
constexpr const char* kResourceType = "bcd";
// Every model id that has an image.
constexpr uint32_t kModelIds[] = {UnitIdentity::kModelIdXL, UnitIdentity::kModelIdSL};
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
