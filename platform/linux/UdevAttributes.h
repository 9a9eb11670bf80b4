// Reading the FireWire devices' sysfs attributes, which the kernel writes as hexadecimal text
// ("0x00130e\n"), and telling a unit of the family from them.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform::linux_backend {

// Accepts an optional "0x", 1 to 16 hex digits and trailing white space; anything else is refused.
bool ParseSysfsHex(std::string_view text, uint64_t* value);

// A unit of the family: the maker's vendor id and a GUID that passes the family's test. *guid is
// set whenever the GUID parses.
bool IsCorvaneDevice(std::string_view vendorText, std::string_view guidText, uint64_t* guid);

} // namespace platform::linux_backend
