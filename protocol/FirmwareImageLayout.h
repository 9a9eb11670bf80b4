// The header of a firmware image, as far as the updater and the boot loader read it: words the
// start requests carry, the version and the header's own version. Little-endian byte offsets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace firmware {

constexpr size_t kSignatureOffset = 0x00;
constexpr size_t kVersionOffset = 0x1C;
constexpr size_t kHeaderVersionOffset = 0x28;
// The header ends after its last word read, at 0x5C.
constexpr size_t kHeaderSize = 0x60;

constexpr uint32_t kSignature = 0x446F4362;         // the bytes "bCoD"
constexpr uint32_t kSignatureSwapped = 0x644F6342;  // the bytes "BcOd"

// Operands 1 to 6 of both start requests, then those that differ between the two.
constexpr size_t kStartOperandOffsets[6] = {0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C};
constexpr size_t kFirstStartOffsets[3] = {0x34, 0x38, 0x3C};
constexpr size_t kSecondStartOffsets[2] = {0x58, 0x5C};

} // namespace firmware
