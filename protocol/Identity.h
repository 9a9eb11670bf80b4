// Who a unit is on the bus: the maker's ID, the GUID's fields, the model numbers and the names its
// audio engine gives itself.
#pragma once
#include <cstdint>

namespace UnitIdentity {

// The maker's 24-bit IEEE company ID: in AV/C vendor commands, and its low 16 bits in GUID bits 40-55.
constexpr uint32_t kCompanyId = 0x0C0A7E;
// FireWire devices of the family are matched on this vendor id.
constexpr uint32_t kVendorId = kCompanyId;
// What the audio engine of a unit says of itself.
constexpr const char* kManufacturerName = "Orvalen";
constexpr const char* kProductXL = "DeckXL";
constexpr const char* kProductSL = "DeckSL";

// GUID fields: serial in bits 0-15, model in 16-31, a fixed tag in 32-39, the company in 40-55.
constexpr uint32_t kGuidTag = 0x01;
constexpr uint32_t kModelFieldXL = 3;
constexpr uint32_t kModelFieldSL = 6;
// The model id of the boot-information block, and of the firmware images made for the model.
constexpr uint32_t kModelIdXL = 0x13;
constexpr uint32_t kModelIdSL = 0x14;

constexpr uint16_t GuidSerial(uint64_t guid) { return static_cast<uint16_t>(guid & 0xFFFF); }
constexpr uint32_t GuidModelField(uint64_t guid) { return static_cast<uint32_t>((guid >> 16) & 0xFFFF); }
constexpr uint64_t MakeUnitGuid(uint16_t serial, uint32_t modelField, uint32_t companyId = kCompanyId)
{
    return (static_cast<uint64_t>(companyId & 0xFFFFFF) << 40) | (static_cast<uint64_t>(kGuidTag) << 32)
        | (static_cast<uint64_t>(modelField & 0xFFFF) << 16) | serial;
}
// Whether a GUID names a unit of the family (either model); bits 56-63 and the serial are not looked at.
constexpr bool IsUnitGuid(uint64_t guid, uint32_t companyId = kCompanyId)
{
    const uint32_t model = GuidModelField(guid);
    return (model == kModelFieldXL || model == kModelFieldSL) && ((guid >> 32) & 0xFF) == kGuidTag
        && ((guid >> 40) & 0xFFFF) == (companyId & 0xFFFF);
}
// The model id that goes with the GUID's model field; 0 for a field of neither model.
constexpr uint32_t ModelIdForGuid(uint64_t guid)
{
    const uint32_t model = GuidModelField(guid);
    return model == kModelFieldXL ? kModelIdXL : model == kModelFieldSL ? kModelIdSL : 0;
}

} // namespace UnitIdentity
