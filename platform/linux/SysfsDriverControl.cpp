#include "platform/linux/SysfsDriverControl.h"

#include "platform/linux/DriverHelper.h"
#include "platform/linux/FireWireSysfs.h"

#include <cstdio>
#include <unistd.h>

#ifndef CORVANE_DRIVER_HELPER_PATH
#define CORVANE_DRIVER_HELPER_PATH "/usr/libexec/corvane-deck-driver-helper"
#endif

namespace platform::linux_backend {

namespace {

constexpr const char* kPkexecPath = "/usr/bin/pkexec";
// pkexec's own statuses: the user dismissed the dialog, or was not authorised.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

bool AnyBound(const std::string& sysRoot, const FireWireNode& node)
{
    for (const std::string& unit : node.units) {
        if (!BoundDriver(sysRoot, unit).empty())
            return true;
    }
    return false;
}

bool AllBound(const std::string& sysRoot, const FireWireNode& node)
{
    for (const std::string& unit : node.units) {
        if (BoundDriver(sysRoot, unit).empty())
            return false;
    }
    return true;
}

} // namespace

SysfsDriverControl::Paths SysfsDriverControl::InstalledPaths()
{
    return {kSysRoot, kPkexecPath, CORVANE_DRIVER_HELPER_PATH};
}

SysfsDriverControl::SysfsDriverControl(Paths paths, CommandRunner& runner) : mPaths(std::move(paths)), mRunner(runner)
{
}

AdminRights SysfsDriverControl::RequestAdminRights()
{
    for (const std::string* tool : {&mPaths.pkexec, &mPaths.helper}) {
        if (access(tool->c_str(), X_OK) != 0) {
            std::fprintf(stderr, "Administrator rights cannot be asked for: %s is not installed.\n", tool->c_str());
            return AdminRights::Unavailable;
        }
    }
    return AdminRights::Granted;
}

bool SysfsDriverControl::DriverInstalled(FireWireAudioDriver driver)
{
    if (driver != FireWireAudioDriver::FireWireAudio)
        return false;
    for (const FireWireNode& node : FamilyNodes(mPaths.sysRoot)) {
        if (AnyBound(mPaths.sysRoot, node))
            return true;
    }
    return false;
}

DriverResult SysfsDriverControl::UnloadDriver(FireWireAudioDriver driver)
{
    if (driver != FireWireAudioDriver::FireWireAudio)
        return DriverResult::NotStarted;
    std::vector<uint64_t> unbound;
    for (const FireWireNode& node : FamilyNodes(mPaths.sysRoot)) {
        if (!AnyBound(mPaths.sysRoot, node))
            continue;
        const int status = RunHelper(kUnbindVerb, node.guid);
        if (status == kHelperDone) {
            unbound.push_back(node.guid);
            continue;
        }
        if (status == kHelperNoDriver)
            continue;
        // A half-done hand-over would leave the unit to nobody: bind back what went.
        if (status == kHelperPartial)
            unbound.push_back(node.guid);
        for (uint64_t guid : unbound)
            RunHelper(kBindVerb, guid);
        return ResultOf(status);
    }
    return unbound.empty() ? DriverResult::NotLoaded : DriverResult::Done;
}

DriverResult SysfsDriverControl::LoadDriver(FireWireAudioDriver driver, DriverLoadMode mode)
{
    if (driver != FireWireAudioDriver::FireWireAudio)
        return DriverResult::NotStarted;
    const std::vector<FireWireNode> nodes = FamilyNodes(mPaths.sysRoot);
    // Binding already had the kernel match the unit; the second load only checks that it took.
    if (mode == DriverLoadMode::StartMatching) {
        for (const FireWireNode& node : nodes) {
            if (!AllBound(mPaths.sysRoot, node))
                return DriverResult::Failed;
        }
        return DriverResult::Done;
    }
    DriverResult result = DriverResult::Done;
    for (const FireWireNode& node : nodes) {
        if (AllBound(mPaths.sysRoot, node))
            continue;
        const int status = RunHelper(kBindVerb, node.guid);
        if (status != kHelperDone && result == DriverResult::Done)
            result = ResultOf(status);
    }
    return result;
}

int SysfsDriverControl::RunHelper(const char* verb, uint64_t guid)
{
    return mRunner.Run({mPaths.pkexec, mPaths.helper, verb, FormatGuidArgument(guid)});
}

DriverResult SysfsDriverControl::ResultOf(int status)
{
    switch (status) {
    case kHelperDone:
        return DriverResult::Done;
    case kHelperNoDriver:
        return DriverResult::NotLoaded;
    case kPkexecDismissed:
    case kPkexecNotAuthorised:
        return DriverResult::NoRights;
    case -1:
        return DriverResult::NotStarted;
    default:
        return DriverResult::Failed;
    }
}

} // namespace platform::linux_backend
