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

// A unit's index on its node: "0" for fw1.0.
std::string UnitIndex(const FireWireNode& node, const std::string& unit)
{
    return unit.substr(node.name.size() + 1);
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
        std::set<std::string> bound;
        for (const std::string& unit : node.units) {
            if (!BoundDriver(mPaths.sysRoot, unit).empty())
                bound.insert(UnitIndex(node, unit));
        }
        const int status = bound.empty() ? kHelperNoDriver : RunHelper(kUnbindVerb, node.guid);
        // A node with nothing bound is left as it is, at the reload too.
        if (status == kHelperNoDriver) {
            mTaken.try_emplace(node.guid);
            continue;
        }
        // What the helper let go of is owed back, even after a failure part of the way.
        if (status == kHelperDone || status == kHelperPartial) {
            mTaken[node.guid].insert(bound.begin(), bound.end());
            unbound.push_back(node.guid);
        }
        if (status == kHelperDone)
            continue;
        // A half-done hand-over would leave the unit to nobody: bind back what went.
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
            if (!GivenBack(node))
                return DriverResult::Failed;
        }
        return DriverResult::Done;
    }
    DriverResult result = DriverResult::Done;
    for (const FireWireNode& node : nodes) {
        if (GivenBack(node))
            continue;
        const int status = RunHelper(kBindVerb, node.guid);
        if (status != kHelperDone && result == DriverResult::Done)
            result = ResultOf(status);
    }
    return result;
}

// A unit directory that no driver takes stays unbound after the kernel matched it again, so only
// what the hand-overs took counts; a unit gone from a node that came back counts as not bound. A node
// no unload saw (plugged in since) is the driver's when any of its units is bound.
bool SysfsDriverControl::GivenBack(const FireWireNode& node) const
{
    const auto taken = mTaken.find(node.guid);
    if (taken == mTaken.end())
        return AnyBound(mPaths.sysRoot, node);
    for (const std::string& index : taken->second) {
        if (BoundDriver(mPaths.sysRoot, node.name + "." + index).empty())
            return false;
    }
    return true;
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
