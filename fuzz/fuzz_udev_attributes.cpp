// The FireWire devices' sysfs attributes as udev hands them over: the vendor id and the GUID text,
// separated by the first NUL of the input.
#include "platform/linux/UdevAttributes.h"

#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    const std::string_view vendor = text.substr(0, split);
    const std::string_view guid = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
    uint64_t value = 0;
    platform::linux_backend::ParseSysfsHex(text, &value);
    platform::linux_backend::IsCorvaneDevice(vendor, guid, &value);
    return 0;
}
