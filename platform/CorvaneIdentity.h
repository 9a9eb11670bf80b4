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

} // namespace platform
