// The privileged half of the driver hand-over: unbinds a unit's FireWire devices from their kernel
// drivers, or has the kernel bind them again. Run as root through pkexec; its only input is argv.
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace platform::linux_backend {

constexpr const char* kDriverHelperName = "corvane-deck-driver-helper";
constexpr const char* kUnbindVerb = "unbind";
constexpr const char* kBindVerb = "bind";

// Exit statuses, read back by the unprivileged side.
constexpr int kHelperDone = 0;
constexpr int kHelperWriteFailed = 1;   // the kernel refused; nothing changed
constexpr int kHelperBadInput = 2;      // anything but `unbind GUID` or `bind GUID`; nothing written
constexpr int kHelperNoUnit = 3;        // no unit of the family with that GUID on the bus
constexpr int kHelperNoDriver = 4;      // unbind found no driver bound to the unit
constexpr int kHelperPartial = 5;       // some of the unit's devices changed, then a write failed

// Where the helper's writes to the driver core's files go. Each write is one request, which the kernel
// has carried out when the write returns, so the helper reads sysfs as it is after every write.
class AttributeWriter {
public:
    virtual ~AttributeWriter() = default;
    // 0, or errno when the file cannot be written or the kernel refuses the request.
    virtual int Write(const std::string& path, std::string_view text) = 0;
};

// Writes the files themselves.
AttributeWriter& SysfsAttributeWriter();

// Runs one request: `args` are the arguments after the program's name. Errors go to `errors`.
int RunDriverHelper(const std::string& sysRoot, std::span<const std::string_view> args, std::FILE* errors,
                    AttributeWriter& writer = SysfsAttributeWriter());

} // namespace platform::linux_backend
