// The maker's identity on the bus: one setting that the transport, discovery and the updater share.
#pragma once
#include <cstdint>

namespace platform {

// The maker's 24-bit IEEE company ID: in AV/C vendor commands, and its low 16 bits in GUID bits 40-55.
constexpr uint32_t kCorvaneCompanyId = 0x0C0A7E;
// FireWire devices of the family are matched on this vendor id.
constexpr uint32_t kCorvaneVendorId = kCorvaneCompanyId;
// What the audio engine of a unit says of itself.
constexpr const char* kCorvaneManufacturerName = "Orvalen";
constexpr const char* kCorvaneProductXL = "DeckXL";
constexpr const char* kCorvaneProductSL = "DeckSL";

// GUID fields of a unit: serial in bits 0-15, model in 16-31, a fixed tag in 32-39, the company in 40-55.
constexpr uint32_t kCorvaneGuidTag = 0x01;
constexpr uint32_t kCorvaneModelXL = 3;
constexpr uint32_t kCorvaneModelSL = 6;

// Whether a GUID names a unit of the family (either model); bits 56-63 and the serial are not looked at.
constexpr bool IsCorvaneGuid(uint64_t guid)
{
    const uint32_t company = static_cast<uint32_t>(guid >> 40) & 0xFFFF;
    const uint32_t tag = static_cast<uint32_t>(guid >> 32) & 0xFF;
    const uint32_t model = static_cast<uint32_t>(guid >> 16) & 0xFFFF;
    return company == (kCorvaneCompanyId & 0xFFFF) && tag == kCorvaneGuidTag &&
           (model == kCorvaneModelXL || model == kCorvaneModelSL);
}

} // namespace platform
