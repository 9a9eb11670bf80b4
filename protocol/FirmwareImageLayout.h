// The header of a firmware image, as far as the updater and the boot loader read it: words the
// start requests carry, the version and the header's own version. Little-endian byte offsets.
#pragma once
#include "protocol/Identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace firmware {

// Image resources: type and name by the model id of the boot-information block.
constexpr const char* kResourceType = "bcd";
// Every model id that has an image.
constexpr uint32_t kModelIds[] = {UnitIdentity::kModelIdXL, UnitIdentity::kModelIdSL};
// "DeckXL", "DeckSL", or nullptr for a model without an image.
constexpr const char* ResourceName(uint32_t modelId)
{
    return modelId == UnitIdentity::kModelIdXL ? "DeckXL" : modelId == UnitIdentity::kModelIdSL ? "DeckSL" : nullptr;
}
// "DeckXL.bcd", "DeckSL.bcd", or empty for a model without an image.
inline std::string ImageFileName(uint32_t modelId)
{
    const char* name = ResourceName(modelId);
    return name ? std::string(name) + "." + kResourceType : std::string();
}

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

// Images made for the simulated unit carry this mark in header bytes that no start request carries, so
// a maker's image has no reason to hold it: the updater loads a marked image only into a simulated unit.
// A marked image says its unit's model id in the first start operand; other images say no model.
constexpr size_t kSimulatorMarkOffset = 0x40;
constexpr std::string_view kSimulatorMark = "CorvaneSimulated";
constexpr size_t kSimulatorModelOffset = kStartOperandOffsets[0];
// The bytes after the header of the simulated unit's images come from this generator, seeded with the
// image's version word. An image whose payload is mostly the generator's is the simulator's, marked or
// not, with a few bytes or its version word edited: a maker's payload matches about one byte in 256.
class SimulatorPayload {
public:
    explicit constexpr SimulatorPayload(uint32_t version) : mState(0x2545F491u ^ version) {}
    constexpr uint8_t Next()
    {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<uint8_t>(mState >> 24);
    }

private:
    uint32_t mState;
};
// The version every earlier build gave the simulated unit's images, whatever their version word says now.
constexpr uint32_t kSimulatorImageVersion = 0x01050000;
static_assert(kSimulatorMarkOffset >= kFirstStartOffsets[2] + 4 &&
              kSimulatorMarkOffset + kSimulatorMark.size() <= kSecondStartOffsets[0]);

} // namespace firmware
