/*
 * Turns sysfs hexadecimal text into a number, and builds on that to test a device's vendor and
 * GUID; an output is left untouched when its text does not parse.
 */
#include "platform/linux/UdevAttributes.h"

#include "protocol/Identity.h"

namespace platform::linux_backend {

namespace {

constexpr size_t kMaxHexDigits = 16;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseSysfsHex(std::string_view text, uint64_t* value)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Sixteen digits fill 64 bits, so the shift below drops none.
    if (text.empty() || text.size() > kMaxHexDigits)
        return false;
    uint64_t parsed = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        // Earlier digits move up four bits: "1a" gives 1, then 0x1a, which is 26.
        parsed = (parsed << 4) | static_cast<uint64_t>(digit);
    }
    if (value)
        *value = parsed;
    return true;
}

bool IsCorvaneDevice(std::string_view vendorText, std::string_view guidText, uint64_t* guid)
{
    uint64_t vendor = 0;
    uint64_t parsedGuid = 0;
    // Parsed ahead of the vendor test, so another maker's GUID is reported too.
    const bool guidOk = ParseSysfsHex(guidText, &parsedGuid);
    if (guidOk && guid)
        *guid = parsedGuid;
    return ParseSysfsHex(vendorText, &vendor) && vendor == UnitIdentity::kVendorId && guidOk &&
           UnitIdentity::IsUnitGuid(parsedGuid);
}

} // namespace platform::linux_backend
