// A second reading of the FireWire devices' sysfs attributes, for the fuzz targets to hold the backend's
// against: written from the kernel's documented formats, not from the backend's code. Header-only so
// each target stays one source file.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace fuzzing {

// firewire-core writes "vendor" as "0x%06x\n" and "guid" as "0x%016llx\n"
// (Documentation/ABI/stable/sysfs-bus-firewire, drivers/firewire/core-device.c). Taken: those, with or
// without "0x" (or "0X"), 1 to 16 digits of either case, then any run of blanks, tabs, carriage returns
// and line feeds; nothing else.
inline std::optional<uint64_t> SysfsNumber(std::string_view text)
{
    constexpr std::string_view kTrailing = " \t\r\n";
    constexpr std::string_view kDigits = "0123456789abcdef";
    constexpr std::string_view kUpperDigits = "0123456789ABCDEF";
    const size_t last = text.find_last_not_of(kTrailing);
    std::string_view digits = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    uint64_t number = 0;
    for (const char c : digits) {
        size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos)
            digit = kUpperDigits.find(c);
        if (digit == std::string_view::npos)
            return std::nullopt;
        number = number * 16 + digit;
    }
    return number;
}

// The maker's IEEE company ID, a setting of the family.
constexpr uint64_t kFamilyCompanyId = 0x0C0A7E;

// A unit of the family by its attributes: the maker's vendor id, and a GUID with the company ID's low 16
// bits in bits 40-55, 0x01 in bits 32-39 and model field 3 (XL) or 6 (SL) in bits 16-31.
inline bool FamilyAttributes(std::string_view vendorText, std::string_view guidText)
{
    const std::optional<uint64_t> vendor = SysfsNumber(vendorText);
    const std::optional<uint64_t> guid = SysfsNumber(guidText);
    if (!vendor || *vendor != kFamilyCompanyId || !guid)
        return false;
    const uint64_t model = (*guid >> 16) & 0xFFFF;
    return (model == 3 || model == 6) && ((*guid >> 32) & 0xFF) == 0x01 &&
           ((*guid >> 40) & 0xFFFF) == (kFamilyCompanyId & 0xFFFF);
}

} // namespace fuzzing
