/*
 * Reads the FireWire part of sysfs below a given root and turns it into nodes, units and driver
 * names. FamilyNodes lists the devices folder once, keeps the nodes whose guid attribute parses
 * and belongs to the family, and attaches units by name; FindNode searches that result, and
 * BoundDriver reads a unit's driver link. Nothing is cached, so each call looks at the tree
 * afresh. Entries that cannot be read or parsed are left out without an error.
 */
#include "platform/linux/FireWireSysfs.h"

#include "protocol/Identity.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::linux_backend {

namespace {

constexpr size_t kGuidDigits = 16;
// ReadSmallFile accepts a file of exactly this many bytes; one byte more makes it return nothing.
constexpr size_t kSmallFileLimit = 64 * 1024;

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string DevicesDir(const std::string& sysRoot)
{
    return sysRoot + "/bus/firewire/devices";
}

// readdir gives no useful order, so the names are sorted, character by character: "fw10" comes
// before "fw2". A folder that cannot be opened gives an empty list, and "." and ".." stay in for
// the callers' name checks to drop.
std::vector<std::string> SortedEntries(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* handle = opendir(dir.c_str());
    if (!handle)
        return names;
    while (const dirent* entry = readdir(handle))
        names.emplace_back(entry->d_name);
    closedir(handle);
    std::sort(names.begin(), names.end());
    return names;
}

// The units of a node are named after it: "fw1.0" belongs to "fw1".
bool BelongsTo(std::string_view unit, std::string_view node)
{
    // The dot keeps longer numbers apart: "fw10.0" starts with "fw1", but its next character is
    // '0', so it is not a unit of fw1.
    return unit.size() > node.size() && unit.substr(0, node.size()) == node && unit[node.size()] == '.';
}

} // namespace

std::optional<uint64_t> ParseGuidArgument(std::string_view text)
{
    // from_chars alone would accept fewer digits, so length and characters are checked first.
    // Sixteen hex digits fill 64 bits exactly, so the value cannot overflow.
    if (text.size() != kGuidDigits || !IsHexDigits(text))
        return std::nullopt;
    uint64_t guid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), guid, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return guid;
}

std::string FormatGuidArgument(uint64_t guid)
{
    char digits[kGuidDigits + 1] = {};
    // Highest digit first: i = 0 shifts by 60 bits, i = 15 by none. Leading zeros are kept, so
    // ParseGuidArgument reads the result back.
    for (size_t i = 0; i < kGuidDigits; ++i)
        digits[i] = "0123456789abcdef"[(guid >> (4 * (kGuidDigits - 1 - i))) & 0xF];
    return std::string(digits, kGuidDigits);
}

std::optional<uint64_t> ParseGuidAttribute(std::string_view text)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (text.size() < 2 || text.substr(0, 2) != "0x")
        return std::nullopt;
    return ParseGuidArgument(text.substr(2));
}

bool IsNodeName(std::string_view name)
{
    return name.size() > 2 && name.substr(0, 2) == "fw" && IsDigits(name.substr(2));
}

bool IsUnitName(std::string_view name)
{
    // Splitting at the first dot rejects "fw1.0.1", whose remainder "0.1" is not all digits.
    const size_t dot = name.find('.');
    return dot != std::string_view::npos && IsNodeName(name.substr(0, dot)) && IsDigits(name.substr(dot + 1));
}

bool IsDriverName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::vector<FireWireNode> FamilyNodes(const std::string& sysRoot)
{
    const std::string dir = DevicesDir(sysRoot);
    const std::vector<std::string> entries = SortedEntries(dir);
    std::vector<FireWireNode> nodes;
    for (const std::string& name : entries) {
        if (!IsNodeName(name))
            continue;
        // A node can vanish between the listing and this read; it is then skipped like one with a
        // malformed GUID.
        const std::optional<std::string> text = ReadSmallFile(dir + "/" + name + "/guid");
        const std::optional<uint64_t> guid = text ? ParseGuidAttribute(*text) : std::nullopt;
        if (!guid || !UnitIdentity::IsUnitGuid(*guid))
            continue;
        FireWireNode node{name, *guid, {}};
        for (const std::string& unit : entries) {
            if (IsUnitName(unit) && BelongsTo(unit, name))
                node.units.push_back(unit);
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::optional<FireWireNode> FindNode(const std::string& sysRoot, uint64_t guid)
{
    for (FireWireNode& node : FamilyNodes(sysRoot)) {
        if (node.guid == guid)
            return std::move(node);
    }
    return std::nullopt;
}

std::string BoundDriver(const std::string& sysRoot, const std::string& unit)
{
    char target[4096];
    const std::string link = DevicesDir(sysRoot) + "/" + unit + "/driver";
    // readlink does not terminate the target, so only `length` bytes are used. A missing link
    // returns -1, which the next check treats as no driver.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return std::string();
    const std::string_view path(target, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // The link's last component is the driver: "../../drivers/abc" gives "abc".
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return IsDriverName(name) ? std::string(name) : std::string();
}

std::optional<std::string> ReadSmallFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, a read error and an oversized file all leave here, so the descriptor is
        // closed on each; only end of file returns the text.
        if (got <= 0 || text.size() + static_cast<size_t>(got) > kSmallFileLimit) {
            close(fd);
            return got == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

int WriteExistingFile(const std::string& path, std::string_view text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // sysfs takes an attribute in one write; a short write is a refusal.
    const ssize_t written = write(fd, text.data(), text.size());
    // errno is saved before close can overwrite it, and an error from close counts only if the
    // write itself succeeded.
    int error = written < 0 ? errno : (static_cast<size_t>(written) != text.size() ? EIO : 0);
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace platform::linux_backend
