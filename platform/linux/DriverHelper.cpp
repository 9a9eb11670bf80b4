/*
 * Checks the request step by step, from the argument count to the lookup on the bus, and writes to
 * sysfs only once all checks have passed. RunDriverHelper then picks Unbind or Bind, which walk
 * the node's units in name order and hand each unit's name to a driver core file through the
 * AttributeWriter. Both stop at the first failed write, and Outcome turns the number of earlier
 * successes into the exit status.
 */
#include "platform/linux/DriverHelper.h"

#include "platform/linux/FireWireSysfs.h"
#include "protocol/Identity.h"

#include <cstring>
#include <optional>

namespace platform::linux_backend {

namespace {

constexpr size_t kArgumentCount = 2;

int Refuse(std::FILE* errors, const char* reason)
{
    std::fprintf(errors, "%s: %s\nusage: %s unbind|bind GUID (16 hex digits)\n", kDriverHelperName, reason,
                 kDriverHelperName);
    return kHelperBadInput;
}

// The result of a run of writes: how many went through before the first failure.
int Outcome(size_t done, int error, std::FILE* errors, const std::string& what)
{
    if (error == 0)
        return kHelperDone;
    std::fprintf(errors, "%s: %s failed: %s\n", kDriverHelperName, what.c_str(), std::strerror(error));
    // With units fw1.0 and fw1.1 both bound, a failure on the first leaves done at 0 and gives
    // kHelperWriteFailed; a failure on the second finds done at 1 and gives kHelperPartial.
    return done > 0 ? kHelperPartial : kHelperWriteFailed;
}

class FileWriter final : public AttributeWriter {
public:
    int Write(const std::string& path, std::string_view text) override { return WriteExistingFile(path, text); }
};

int Unbind(const std::string& sysRoot, const FireWireNode& node, std::FILE* errors, AttributeWriter& writer)
{
    size_t done = 0;
    bool anyBound = false;
    for (const std::string& unit : node.units) {
        // BoundDriver returns only names that pass IsDriverName, so the path built from it below
        // stays inside the drivers folder.
        const std::string driver = BoundDriver(sysRoot, unit);
        if (driver.empty())
            continue;
        anyBound = true;
        const std::string file = sysRoot + "/bus/firewire/drivers/" + driver + "/unbind";
        if (const int error = writer.Write(file, unit); error != 0)
            return Outcome(done, error, errors, "unbinding " + unit + " from " + driver);
        ++done;
    }
    // A node without unit devices ends here too, as the loop never ran.
    if (!anyBound) {
        std::fprintf(errors, "%s: no driver is bound to the unit %s\n", kDriverHelperName, node.name.c_str());
        return kHelperNoDriver;
    }
    return kHelperDone;
}

// After an unbind the device no longer names its driver, so the kernel is asked to match it again,
// exactly as when the unit was plugged in.
int Bind(const std::string& sysRoot, const FireWireNode& node, std::FILE* errors, AttributeWriter& writer)
{
    size_t done = 0;
    for (const std::string& unit : node.units) {
        // Units that still have a driver are skipped, so repeating a bind writes nothing for them
        // and ends in kHelperDone.
        if (!BoundDriver(sysRoot, unit).empty())
            continue;
        if (const int error = writer.Write(sysRoot + "/bus/firewire/drivers_probe", unit); error != 0)
            return Outcome(done, error, errors, "binding " + unit);
        ++done;
    }
    return kHelperDone;
}

} // namespace

AttributeWriter& SysfsAttributeWriter()
{
    static FileWriter writer;
    return writer;
}

int RunDriverHelper(const std::string& sysRoot, std::span<const std::string_view> args, std::FILE* errors,
                    AttributeWriter& writer)
{
    if (args.size() != kArgumentCount)
        return Refuse(errors, "expected exactly two arguments");
    const std::string_view verb = args[0];
    if (verb != kUnbindVerb && verb != kBindVerb)
        return Refuse(errors, "the first argument must be unbind or bind");
    const std::optional<uint64_t> guid = ParseGuidArgument(args[1]);
    if (!guid)
        return Refuse(errors, "the GUID must be exactly 16 hex digits");
    // Tested before the bus is searched, so a foreign GUID gives kHelperBadInput even when its
    // device is connected.
    if (!UnitIdentity::IsUnitGuid(*guid))
        return Refuse(errors, "the GUID is not one of a Corvane Deck unit");
    const std::optional<FireWireNode> node = FindNode(sysRoot, *guid);
    if (!node) {
        std::fprintf(errors, "%s: no unit with GUID %s is on the bus\n", kDriverHelperName,
                     FormatGuidArgument(*guid).c_str());
        return kHelperNoUnit;
    }
    return verb == kUnbindVerb ? Unbind(sysRoot, *node, errors, writer) : Bind(sysRoot, *node, errors, writer);
}

} // namespace platform::linux_backend
