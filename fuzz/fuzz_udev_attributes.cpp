// The FireWire devices' sysfs attributes as udev hands them over: the vendor id and the GUID text,
// separated by the first NUL of the input. The backend's reading must agree with a second one written
// from the kernel's documented formats: what it takes, the number it reads, and which devices are units.
#include "platform/linux/UdevAttributes.h"
#include "tests/support/SysfsAttributes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// The backend's parser against the second reading of `text`.
void Compare(std::string_view text)
{
    uint64_t value = 0x5A5A5A5A5A5A5A5Aull;
    const bool taken = platform::linux_backend::ParseSysfsHex(text, &value);
    const std::optional<uint64_t> expected = fuzzing::SysfsNumber(text);
    if (taken != expected.has_value() || (taken && value != *expected))
        __builtin_trap();
    // A text refused leaves the number alone.
    if (!taken && value != 0x5A5A5A5A5A5A5A5Aull)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    const std::string_view vendor = text.substr(0, split);
    const std::string_view guid = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
    Compare(text);
    Compare(vendor);
    Compare(guid);

    uint64_t value = 0x5A5A5A5A5A5A5A5Aull;
    const bool unit = platform::linux_backend::IsCorvaneDevice(vendor, guid, &value);
    if (unit != fuzzing::FamilyAttributes(vendor, guid))
        __builtin_trap();
    // The GUID is handed back whenever it reads as a number, unit or not.
    const std::optional<uint64_t> expected = fuzzing::SysfsNumber(guid);
    if (value != (expected ? *expected : 0x5A5A5A5A5A5A5A5Aull))
        __builtin_trap();
    return 0;
}
