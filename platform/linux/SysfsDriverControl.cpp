#include "platform/linux/SysfsDriverControl.h"

#include "platform/linux/DriverHelper.h"
#include "platform/linux/FireWireSysfs.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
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

// A unit's index on its node: "0" for fw1.0.
std::string UnitIndex(const FireWireNode& node, const std::string& unit)
{
    return unit.substr(node.name.size() + 1);
}

// The indices of the node's units that a driver holds.
std::set<std::string> BoundUnits(const std::string& sysRoot, const FireWireNode& node)
{
    std::set<std::string> bound;
    for (const std::string& unit : node.units) {
        if (!BoundDriver(sysRoot, unit).empty())
            bound.insert(UnitIndex(node, unit));
    }
    return bound;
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
        if (!BoundUnits(mPaths.sysRoot, node).empty() || (mTaken.contains(node.guid) && !GivenBack(node)))
            return true;
    }
    return false;
}

DriverResult SysfsDriverControl::UnloadDriver(FireWireAudioDriver driver)
{
    if (driver != FireWireAudioDriver::FireWireAudio)
        return DriverResult::NotStarted;
    std::vector<FireWireNode> unbound;
    bool owed = false;
    for (const FireWireNode& node : FamilyNodes(mPaths.sysRoot)) {
        const std::set<std::string> bound = BoundUnits(mPaths.sysRoot, node);
        // A node with nothing bound is left as it is, at the reload too, unless an earlier hand-over
        // could not give it back what it took: the reload owes it that.
        std::set<std::string>& taken = mTaken[node.guid];
        if (bound.empty()) {
            owed = owed || !taken.empty();
            continue;
        }
        const int status = RunHelper(kUnbindVerb, node.guid);
        // Unless pkexec refused, the helper ran, and what it let go of is owed back even when it failed
        // part of the way or a signal ended it (it runs in our process group): sysfs shows what went.
        if (status != kPkexecDismissed && status != kPkexecNotAuthorised) {
            std::vector<std::string> went;
            std::ranges::set_difference(bound, BoundUnits(mPaths.sysRoot, node), std::back_inserter(went));
            taken.insert(went.begin(), went.end());
            if (!went.empty())
                unbound.push_back(node);
        }
        if (status == kHelperDone || status == kHelperNoDriver)
            continue;
        // A half-done hand-over would leave the unit to nobody: bind back what went, and owe no more
        // what came back.
        for (const FireWireNode& back : unbound) {
            RunHelper(kBindVerb, back.guid);
            GivenBack(back);
        }
        return ResultOf(status);
    }
    return unbound.empty() && !owed ? DriverResult::NotLoaded : DriverResult::Done;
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
bool SysfsDriverControl::GivenBack(const FireWireNode& node)
{
    const std::set<std::string> bound = BoundUnits(mPaths.sysRoot, node);
    const auto taken = mTaken.find(node.guid);
    if (taken == mTaken.end())
        return !bound.empty();
    if (!std::ranges::includes(bound, taken->second))
        return false;
    taken->second.clear();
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
