// The FireWire units as sysfs shows them: nodes with their GUIDs, their unit directories and the
// kernel drivers bound to those. Every path starts at a root that tests point at a testbed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

constexpr const char* kSysRoot = "/sys";

// A node device ("fw1") of a unit of the family, with its unit devices ("fw1.0", ...) in name order.
struct FireWireNode {
    std::string name;
    uint64_t guid = 0;
    std::vector<std::string> units;
};

// Exactly 16 hex digits, as the driver helper takes them; nothing else parses.
std::optional<uint64_t> ParseGuidArgument(std::string_view text);
std::string FormatGuidArgument(uint64_t guid);
// The "guid" attribute of a node: "0x" and 16 hex digits, optionally followed by a newline.
std::optional<uint64_t> ParseGuidAttribute(std::string_view text);

// Names the kernel gives FireWire devices: "fw" and a number for a node, with ".number" for a unit.
bool IsNodeName(std::string_view name);
bool IsUnitName(std::string_view name);
// A driver's name as sysfs shows it: letters, digits, '-' and '_' only (no '/', no "..").
bool IsDriverName(std::string_view name);

// Every node on the bus whose GUID names a unit of the family, in name order.
std::vector<FireWireNode> FamilyNodes(const std::string& sysRoot);
// The node with this GUID, if it is on the bus.
std::optional<FireWireNode> FindNode(const std::string& sysRoot, uint64_t guid);
// The name of the driver bound to a unit device; empty when none is (no "driver" link).
std::string BoundDriver(const std::string& sysRoot, const std::string& unit);

// Small file helpers on absolute paths.
std::optional<std::string> ReadSmallFile(const std::string& path);
// Writes `text` to an existing file (never creates one, never follows a final symlink); errno on failure.
int WriteExistingFile(const std::string& path, std::string_view text);

} // namespace platform::linux_backend
