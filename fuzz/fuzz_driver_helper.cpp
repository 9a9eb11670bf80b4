// The driver helper runs as root: any argv against any sysfs tree the input builds (nodes with any
// "guid" text and names that share a prefix, unit devices with any "driver" link, driver files missing,
// unwritable or replaced by a link to a regular file). Bad arguments, near misses of a node's own GUID
// among them, change nothing; a run writes only its unit's names, and only into the unbind file of the
// driver bound to it or into drivers_probe. Then the unprivileged side drives the helper through
// pkexec's answers over the same tree.
#include "platform/linux/DriverHelper.h"
#include "platform/linux/FireWireSysfs.h"
#include "platform/linux/SysfsDriverControl.h"
#include "protocol/Identity.h"
#include "tests/support/ByteSource.h"
#include "tests/support/ScratchFolder.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
namespace lb = platform::linux_backend;

namespace {

constexpr size_t kMaxNodes = 5;
constexpr size_t kMaxUnits = 4;
constexpr size_t kMaxArguments = 3;
constexpr size_t kMaxText = 40;
constexpr int kPkexecDismissed = 126;   // pkexec(1): the dialog was dismissed
constexpr int kPkexecNotAuthorised = 127;
// Names that pass as drivers, and one folder for each under drivers/.
constexpr const char* kDrivers[] = {"snd-fw-deck", "firewire_net"};
constexpr const char* kDriversDir = "/bus/firewire/drivers/";
constexpr const char* kDevicesDir = "/bus/firewire/devices/";

std::string Hex16(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Node numbers whose names share a prefix ("fw1", "fw10"), as the kernel numbers nodes on from fw0.
constexpr unsigned kNodeNumbers[] = {0, 1, 2, 3, 10, 11, 12, 21};
// A regular file outside the driver files, the target of the links put in their place.
constexpr const char* kBait = "/bait";

// A file the kernel would refuse to write is, here, a folder in its place (writing it fails); a missing
// one fails to open. A link in its place points at a regular file, which a write that follows it would
// change: open(2) with O_NOFOLLOW fails with ELOOP when the last component is a symbolic link.
void MakeAttribute(const std::string& root, const std::string& path, uint8_t kind)
{
    std::error_code ignored;
    switch (kind % 4) {
    case 0:
    case 1:
        fuzzing::WriteWholeFile(path, "");
        break;
    case 2:
        fs::create_directories(path, ignored);
        break;
    default:
        fs::create_symlink(root + kBait, path, ignored);
        break;
    }
}

// A node's GUID as an argument: as the unprivileged side writes it (`kind` below 160), or a near miss
// that names the same number in another shape, which the helper must refuse like any other bad argument.
std::string GuidArgument(uint64_t guid, uint8_t kind)
{
    const std::string digits = Hex16(guid);
    if (kind < 160)
        return digits;
    switch (kind % 8) {
    case 0:
        return digits.substr(1);   // 15 digits: a family GUID starts with 0, so the number is the same
    case 1:
        return "0" + digits;       // 17 digits, the same number
    case 2:
        return "0x" + digits;      // the attribute's own form
    case 3:
        return digits + "\n";
    case 4:
        return " " + digits;
    case 5:
        return digits.substr(0, 15);
    case 6:
        return digits + "0";
    default: {
        std::string upper = digits;   // upper case: still exactly 16 hex digits, so valid
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }
    }
}

struct Tree {
    std::string root;
    std::map<std::string, uint64_t> canonicalGuids;   // by node: GUIDs written in the kernel's own format
};

Tree BuildTree(fuzzing::ByteSource& in, const std::string& root)
{
    Tree tree{root, {}};
    std::error_code ignored;
    fs::create_directories(root + kDevicesDir, ignored);
    fuzzing::WriteWholeFile(root + kBait, "bait");
    for (const char* driver : kDrivers) {
        const uint8_t kind = in.Byte();
        if (kind % 5 == 4)
            continue;   // no such driver
        fs::create_directories(root + kDriversDir + driver, ignored);
        MakeAttribute(root, root + kDriversDir + driver + "/unbind", kind);
    }
    MakeAttribute(root, root + "/bus/firewire/drivers_probe", in.Byte());

    const size_t nodes = in.Byte() % (kMaxNodes + 1);
    for (size_t n = 0; n < nodes; ++n) {
        const std::string node = "fw" + std::to_string(kNodeNumbers[in.Byte() % std::size(kNodeNumbers)]);
        const std::string dir = root + kDevicesDir + node;
        // A node named twice is made again from scratch, whatever its "guid" was.
        fs::remove_all(dir + "/guid", ignored);
        fs::create_directories(dir, ignored);
        tree.canonicalGuids.erase(node);
        const uint8_t guidKind = in.Byte() % 4;
        if (guidKind <= 1) {
            // A family GUID (XL or SL, any serial) or any GUID at all, as the kernel writes it.
            const uint64_t high = guidKind == 0 ? 0x0C0A7E01u : in.Word();
            const uint32_t model = in.Byte() & 1 ? UnitIdentity::kModelFieldSL : UnitIdentity::kModelFieldXL;
            const uint32_t low = guidKind == 0 ? model << 16 | (in.Word() & 0xFFFF) : in.Word();
            const uint64_t guid = high << 32 | low;
            fuzzing::WriteWholeFile(dir + "/guid", "0x" + Hex16(guid) + "\n");
            tree.canonicalGuids[node] = guid;
        } else if (guidKind == 2) {
            fuzzing::WriteWholeFile(dir + "/guid", in.Text(kMaxText));
        } else {
            fs::create_directories(dir + "/guid", ignored);
        }
        const size_t units = in.Byte() % (kMaxUnits + 1);
        for (size_t u = 0; u < units; ++u) {
            const std::string unitDir = root + kDevicesDir + node + "." + std::to_string(in.Byte() % 4);
            fs::create_directories(unitDir, ignored);
            const uint8_t driverKind = in.Byte() % 4;
            if (driverKind == 1 || driverKind == 2)
                fs::create_symlink(std::string("../../../../bus/firewire/drivers/") + kDrivers[driverKind - 1],
                                   unitDir + "/driver", ignored);
            else if (driverKind == 3)
                fs::create_symlink(in.Text(kMaxText) + "x", unitDir + "/driver", ignored);
        }
    }
    return tree;
}

// What every entry below the root is: a regular file's bytes, a link's target, or a folder.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_symlink(status))
            entries[path.string()] = "link " + fs::read_symlink(path, ec).string();
        else if (fs::is_regular_file(status))
            entries[path.string()] = "file " + fuzzing::ReadWholeFile(path.string());
        else
            entries[path.string()] = "dir";
    }
    return entries;
}

// The GUID a node's "guid" entry of the snapshot shows. The kernel writes "0x%08x%08x\n"
// (drivers/firewire/core-device.c, guid_show); digits of either case are taken, as a reader may.
std::optional<uint64_t> SnapshotGuid(const std::map<std::string, std::string>& entries, const std::string& path)
{
    const auto entry = entries.find(path);
    if (entry == entries.end() || entry->second.rfind("file 0x", 0) != 0)
        return std::nullopt;
    std::string digits = entry->second.substr(7);
    if (!digits.empty() && digits.back() == '\n')
        digits.pop_back();
    if (digits.size() != 16 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return std::stoull(digits, nullptr, 16);
}

// Whether `unit` names a unit device of a node whose GUID is `guid`, read from the tree as it was and
// not through the code under test. A unit is named after its node and its index, "fw1.0" for fw1's
// first (drivers/firewire/core-device.c, create_units: "%s.%d"), so "fw10.0" is no unit of fw1.
bool IsUnitOf(const Tree& tree, const std::map<std::string, std::string>& before, const std::string& unit,
              uint64_t guid)
{
    const size_t dot = unit.find('.');
    if (dot == std::string::npos || dot + 1 == unit.size() ||
        unit.find_first_not_of("0123456789", dot + 1) != std::string::npos)
        return false;
    const std::string devices = tree.root + kDevicesDir;
    if (before.find(devices + unit) == before.end())
        return false;
    return SnapshotGuid(before, devices + unit.substr(0, dot) + "/guid") == guid;
}

// The driver a unit's "driver" link named before the run: its last component, as sysfs links a
// bound device to its driver's folder (drivers/base/dd.c, driver_sysfs_add).
std::string SnapshotDriver(const Tree& tree, const std::map<std::string, std::string>& before, const std::string& unit)
{
    const auto link = before.find(tree.root + kDevicesDir + unit + "/driver");
    if (link == before.end() || link->second.rfind("link ", 0) != 0)
        return std::string();
    return fs::path(link->second.substr(5)).filename().string();
}

// Checks one helper run against the tree as it was: refused arguments write nothing, and every file
// written is a driver file holding a unit of the GUID's node.
void CheckRun(const Tree& tree, const std::vector<std::string>& args, int status,
              const std::map<std::string, std::string>& before)
{
    if (status < lb::kHelperDone || status > lb::kHelperPartial)
        __builtin_trap();
    // The arguments read independently: a verb and exactly 16 hex digits of a family GUID.
    bool valid = args.size() == 2 && (args[0] == "unbind" || args[0] == "bind") && args[1].size() == 16 &&
                 args[1].find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    const uint64_t guid = valid ? std::stoull(args[1], nullptr, 16) : 0;
    valid = valid && UnitIdentity::IsUnitGuid(guid);
    if ((status == lb::kHelperBadInput) != !valid)
        __builtin_trap();
    const std::map<std::string, std::string> after = Snapshot(tree.root);
    if (!valid) {
        if (after != before)
            __builtin_trap();
        return;
    }
    bool written = false;
    for (const auto& [name, canonical] : tree.canonicalGuids) {
        if (canonical == guid && status == lb::kHelperNoUnit)
            __builtin_trap();
    }
    for (const auto& [path, what] : after) {
        const auto old = before.find(path);
        if (old != before.end() && old->second == what)
            continue;
        // Only an existing regular file is ever written, never created.
        if (old == before.end() || what.rfind("file ", 0) != 0 || old->second.rfind("file ", 0) != 0)
            __builtin_trap();
        const std::string unit = what.substr(5);
        const bool probe = path == tree.root + "/bus/firewire/drivers_probe";
        // A unit written to another driver's unbind is refused by the kernel (drivers/base/bus.c,
        // unbind_store: only when dev->driver == drv).
        const bool unbind = path == tree.root + kDriversDir + SnapshotDriver(tree, before, unit) + "/unbind";
        if (!(args[0] == "bind" ? probe : unbind) || !IsUnitOf(tree, before, unit, guid))
            __builtin_trap();
        written = true;
    }
    if (written && (status == lb::kHelperNoUnit || status == lb::kHelperNoDriver))
        __builtin_trap();
    for (const auto& [path, what] : before) {
        if (!after.count(path))
            __builtin_trap();
    }
}

// The driver core's bus attributes as the kernel handles a write (drivers/base/bus.c): a unit's name
// written to a driver's "unbind" releases it from that driver; written to "drivers_probe", it binds
// the unit to a driver that takes it (here the first driver present). Applied after each helper run.
void ApplyKernel(const std::string& root)
{
    for (const char* driver : kDrivers) {
        const std::string unbind = root + kDriversDir + driver + "/unbind";
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(unbind, ec)))
            continue;
        const std::string unit = fuzzing::ReadWholeFile(unbind);
        const std::string link = root + kDevicesDir + unit + "/driver";
        std::error_code ignored;
        if (lb::IsUnitName(unit) && lb::BoundDriver(root, unit) == driver)
            fs::remove(link, ignored);
        fuzzing::WriteWholeFile(unbind, "");
    }
    const std::string probe = root + "/bus/firewire/drivers_probe";
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(probe, ec)))
        return;
    const std::string unit = fuzzing::ReadWholeFile(probe);
    fuzzing::WriteWholeFile(probe, "");
    if (!lb::IsUnitName(unit) || !fs::is_directory(root + kDevicesDir + unit, ec) ||
        !lb::BoundDriver(root, unit).empty())
        return;
    for (const char* driver : kDrivers) {
        if (fs::is_directory(root + kDriversDir + driver, ec)) {
            fs::create_symlink(std::string("../../../../bus/firewire/drivers/") + driver,
                               root + kDevicesDir + unit + "/driver", ec);
            return;
        }
    }
}

// pkexec and the helper in this process: pkexec's answer comes from the input; when it lets the helper
// run, the helper runs on the tree and the kernel does what was written.
class HelperRunner final : public lb::CommandRunner {
public:
    HelperRunner(fuzzing::ByteSource& in, const Tree& tree, std::FILE* errors)
        : mIn(in), mTree(tree), mErrors(errors)
    {
    }
    int Run(const std::vector<std::string>& argv) override
    {
        const uint8_t answer = mIn.Byte();
        if (answer >= 224)
            return answer % 3 == 0 ? kPkexecDismissed : answer % 3 == 1 ? kPkexecNotAuthorised : -1;
        const std::vector<std::string> args(argv.begin() + 2, argv.end());
        const std::vector<std::string_view> views(args.begin(), args.end());
        const auto before = Snapshot(mTree.root);
        const int status = lb::RunDriverHelper(mTree.root, views, mErrors);
        CheckRun(mTree, args, status, before);
        ApplyKernel(mTree.root);
        return status;
    }

private:
    fuzzing::ByteSource& mIn;
    const Tree& mTree;
    std::FILE* mErrors;
};

// Whether the kernel stand-in sees every unbind: it reads a driver's unbind file after the helper ends,
// so a second unit of one driver would hide the first. The nodes must differ too, each found by its GUID.
bool KernelSeesEveryWrite(const std::string& root)
{
    std::set<uint64_t> guids;
    std::set<std::string> drivers;
    for (const lb::FireWireNode& node : lb::FamilyNodes(root)) {
        if (!guids.insert(node.guid).second)
            return false;
        for (const std::string& unit : node.units) {
            const std::string driver = lb::BoundDriver(root, unit);
            if (!driver.empty() && !drivers.insert(driver).second)
                return false;
        }
    }
    return true;
}

// Whether a driver holds any unit of the family.
bool AnyUnitBound(const std::string& root)
{
    for (const lb::FireWireNode& node : lb::FamilyNodes(root)) {
        for (const std::string& unit : node.units) {
            if (!lb::BoundDriver(root, unit).empty())
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::FILE* const errors = std::fopen("/dev/null", "w");
    const std::string root = fuzzing::ScratchFolder("driver-helper") + "/sys";
    std::error_code ignored;
    fs::remove_all(root, ignored);

    fuzzing::ByteSource in(data, size);
    const Tree tree = BuildTree(in, root);

    // The helper alone, with any arguments; some name a GUID of the tree.
    std::vector<std::string> args;
    const size_t count = in.Byte() % (kMaxArguments + 1);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t kind = in.Byte();
        if (kind < 64)
            args.emplace_back(lb::kUnbindVerb);
        else if (kind < 128)
            args.emplace_back(lb::kBindVerb);
        else if (kind < 192 && !tree.canonicalGuids.empty())
            args.push_back(GuidArgument(
                std::next(tree.canonicalGuids.begin(), in.Byte() % tree.canonicalGuids.size())->second, kind));
        else
            args.push_back(in.Text(kMaxText));
    }
    const std::vector<std::string_view> views(args.begin(), args.end());
    const auto before = Snapshot(root);
    CheckRun(tree, args, lb::RunDriverHelper(root, views, errors), before);
    // The kernel acts on a write at once: a unit named in drivers_probe is bound before anything else runs.
    ApplyKernel(root);

    // The unprivileged side over the same tree: unload, then load again.
    HelperRunner runner(in, tree, errors);
    lb::SysfsDriverControl control({root, "/usr/bin/pkexec", "/usr/libexec/" + std::string(lb::kDriverHelperName)},
                                   runner);
    const bool seen = KernelSeesEveryWrite(root);
    const platform::DriverResult unloaded = control.UnloadDriver(platform::FireWireAudioDriver::FireWireAudio);
    // Done means every unit of the family was let go (each node asked for by its own GUID).
    if (unloaded == platform::DriverResult::Done && seen && AnyUnitBound(root))
        __builtin_trap();
    control.LoadDriver(platform::FireWireAudioDriver::FireWireAudio, platform::DriverLoadMode::Plain);
    control.LoadDriver(platform::FireWireAudioDriver::FireWireAudio, platform::DriverLoadMode::StartMatching);
    fs::remove_all(root, ignored);
    return 0;
}
