// The driver hand-over on Linux: the unit's FireWire devices are unbound from their kernel audio
// driver and bound again by the driver helper, run through pkexec under a polkit action.
#pragma once
#include "platform/DriverControl.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/FireWireSysfs.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace platform::linux_backend {

class SysfsDriverControl final : public DriverControl {
public:
    struct Paths {
        std::string sysRoot;
        std::string pkexec;
        std::string helper;
    };
    // The installed paths.
    static Paths InstalledPaths();

    SysfsDriverControl(Paths paths, CommandRunner& runner);   // runner not owned

    // Granted when rights can be asked for at all; pkexec asks at the first hand-over, and polkit
    // keeps the answer for a while, so the user is asked once.
    AdminRights RequestAdminRights() override;
    // Only the kernel's audio driver exists here: installed while it is bound to a unit of the family,
    // or owed one that a hand-over took and could not give back.
    bool DriverInstalled(FireWireAudioDriver driver) override;
    DriverResult UnloadDriver(FireWireAudioDriver driver) override;
    DriverResult LoadDriver(FireWireAudioDriver driver, DriverLoadMode mode) override;

private:
    int RunHelper(const char* verb, uint64_t guid);
    static DriverResult ResultOf(int status);
    // Whether the node's units that the driver had are bound again. A node found so is owed nothing
    // more, so a unit the user unbinds since is left to the user.
    bool GivenBack(const FireWireNode& node);

    Paths mPaths;
    CommandRunner& mRunner;
    // The units the hand-overs took from their drivers, by node GUID and unit index: the index names the
    // same unit directory when the node comes back under another name. A node the unload found with no
    // unit bound, or found given back since, has an empty entry. Kept for the process, so a unit not
    // bound back is still owed later.
    std::map<uint64_t, std::set<std::string>> mTaken;
};

} // namespace platform::linux_backend
