// Firmware image files: header checks, reading a file whole, choosing the image and comparing versions.
#pragma once
#include "platform/FirmwareImages.h"
#include "protocol/FirmwareImageLayout.h"
#include "protocol/Identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// Images are a few hundred kilobytes; anything beyond this is not an image of ours.
constexpr size_t kMaxImageSize = 16u * 1024u * 1024u;

enum class Verdict {
    Valid,
    TooShort,
    TooLong,
    BadSignature,
    UnsupportedHeaderVersion,   // the boot loader's start requests would refuse it
    SimulatorImage,             // made for the simulated unit: no firmware for a real one
    OtherModel,                 // says it is for another model than the unit's
};
// Size first, so no header word is read from a file too short to hold one; then the signature and
// the header's version, so an image the boot loader cannot start is refused before the unit is touched.
Verdict Check(const uint8_t* data, size_t size);
// Check, then whether this unit may take the image: one marked as the simulated unit's only when
// `takesSimulatorImages` (the world's choice), and one that says its model only for a unit of that model.
Verdict Admit(const uint8_t* data, size_t size, uint32_t unitModelId, bool takesSimulatorImages);
// Why an image with this verdict is refused, as a log line says it.
const char* RefusalReason(Verdict verdict);
// Whether the image is one made for the simulated unit: it carries the mark, or most of its payload is
// the simulator's, from its version word or from the version of every earlier build's images (so an
// edited byte or version word does not hide it). At most two passes over the payload. The caller has
// checked that the header fits in `size`.
bool IsSimulatorImage(const uint8_t* data, size_t size);
// The model id a simulator's image says it is for; 0 for an image that says none. As IsSimulatorImage.
uint32_t ImageModelId(const uint8_t* data, size_t size);
// The header word at `offset`; the caller has checked the size.
uint32_t HeaderWord(const uint8_t* data, size_t offset);
bool HeaderVersionSupported(uint32_t headerVersion);

// Reads the image file `fileName` whole from `images`. 0, or an errno value: those of
// platform::FirmwareImages::Read (ENOENT for none, EFBIG above kMaxImageSize, EINVAL or EISDIR for no
// regular file), and ENOEXEC below kHeaderSize (EFBIG and ENOEXEC: there, but no image). `image` is
// left empty on failure.
int ReadImageFile(platform::FirmwareImages& images, const std::string& fileName, std::vector<uint8_t>& image);

enum class VersionStep { Downgrade, Same, Upgrade };
// Whole unsigned words: the major version decides first.
VersionStep CompareVersions(uint32_t unitVersion, uint32_t imageVersion);

} // namespace firmware
