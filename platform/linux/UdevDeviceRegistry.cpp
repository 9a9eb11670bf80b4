/*
 * Keeps a registry of units in step with udev. Start opens the monitor, then feeds the devices
 * already present to Handle; later events reach Handle through ProcessEvents, called by the Watch
 * thread or by the owner. Handle takes mMutex and passes the device on to Added, Removed or
 * CardAdded, which change mUnits and mDenied, both keyed by sysfs path, and publish or withdraw
 * entries in mStore. The query methods copy what they need under the same lock.
 */
#include "platform/linux/UdevDeviceRegistry.h"

#include "platform/linux/CdevNode.h"
#include "platform/linux/UdevAttributes.h"
#include "protocol/Identity.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace platform::linux_backend {

namespace {

constexpr const char* kFireWireSubsystem = "firewire";
constexpr const char* kSoundSubsystem = "sound";
constexpr const char* kCardPrefix = "card";
constexpr const char* kVendorAttribute = "vendor";
constexpr const char* kGuidAttribute = "guid";

// udev's getters answer null for a value that is missing, and a std::string must not be built from
// null.
std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

bool IsCard(udev_device* device)
{
    const char* name = udev_device_get_sysname(device);
    // The sound subsystem also lists nodes such as "controlC1" and "pcmC1D0p"; comparing the first
    // four characters lets "card1" through and leaves those out.
    return name && std::strncmp(name, kCardPrefix, std::strlen(kCardPrefix)) == 0;
}

std::string Hex(IOReturn result)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<uint32_t>(result));
    return text;
}

} // namespace

UdevDeviceRegistry::UdevDeviceRegistry(SysCalls& calls, std::function<void(const std::string&)> log)
    : mCalls(calls), mLog(std::move(log))
{
    // Added publishes the units against this one controller entry, so it is made before discovery
    // can run.
    RegistryStore::EntrySpec controller;
    controller.className = "FireWireController";
    mController = mStore.Publish(controller);
}

UdevDeviceRegistry::~UdevDeviceRegistry()
{
    // The write makes mWakeFd readable, which ends Watch. The join has to come before the
    // descriptor is closed and the monitor released, because Watch polls both until it returns.
    if (mThread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
        mThread.join();
    }
    if (mWakeFd >= 0)
        ::close(mWakeFd);
    if (mMonitor)
        udev_monitor_unref(mMonitor);
    if (mUdev)
        udev_unref(mUdev);
}

void UdevDeviceRegistry::Log(const std::string& line)
{
    if (mLog)
        mLog(line);
}

bool UdevDeviceRegistry::Start(bool watch)
{
    mUdev = udev_new();
    if (!mUdev) {
        Log("UdevDeviceRegistry::Start() : udev is not available\n");
        return false;
    }
    // Monitoring first, so that nothing plugged in during the enumeration is missed.
    mMonitor = udev_monitor_new_from_netlink(mUdev, "udev");
    if (mMonitor) {
        // The filters are set before receiving is enabled, so events of other subsystems do not
        // reach the queue.
        udev_monitor_filter_add_match_subsystem_devtype(mMonitor, kFireWireSubsystem, nullptr);
        udev_monitor_filter_add_match_subsystem_devtype(mMonitor, kSoundSubsystem, nullptr);
        if (udev_monitor_enable_receiving(mMonitor) < 0) {
            udev_monitor_unref(mMonitor);
            mMonitor = nullptr;
        }
    }
    if (!mMonitor)
        Log("UdevDeviceRegistry::Start() : no udev monitor; units plugged in later are not seen\n");

    // A device plugged in about now can turn up both here and in the monitor's queue. The second
    // look does no harm: Added finds the same GUID and node in mUnits and returns.
    if (udev_enumerate* enumerate = udev_enumerate_new(mUdev)) {
        udev_enumerate_add_match_subsystem(enumerate, kFireWireSubsystem);
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            // Null when the device has gone since the scan; it is then skipped.
            if (udev_device* device = udev_device_new_from_syspath(mUdev, udev_list_entry_get_name(entry))) {
                Handle(device);
                udev_device_unref(device);
            }
        }
        udev_enumerate_unref(enumerate);
    }

    // The thread starts after the enumeration, so the monitor and the first pass over the devices
    // are not used from two threads at once. Without an eventfd it could not be told to stop, so
    // none is started.
    if (watch && mMonitor) {
        mWakeFd = ::eventfd(0, EFD_CLOEXEC);
        if (mWakeFd >= 0)
            mThread = std::thread([this] { Watch(); });
    }
    return true;
}

void UdevDeviceRegistry::Watch()
{
    for (;;) {
        pollfd fds[2] = {{udev_monitor_get_fd(mMonitor), POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        // A poll interrupted by a signal is simply repeated.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake-up is looked at first, so shutdown does not wait for queued events to be
        // handled.
        if (fds[1].revents)
            return;
        if (fds[0].revents)
            ProcessEvents(0);
    }
}

int UdevDeviceRegistry::ProcessEvents(int timeoutMs)
{
    if (!mMonitor)
        return 0;
    pollfd fd{udev_monitor_get_fd(mMonitor), POLLIN, 0};
    // The timeout covers just the wait for the first event; a timeout and a failed poll both count
    // as nothing handled.
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return 0;
    int handled = 0;
    // Receiving gives null once the queue is drained. The count includes events that Handle then
    // ignores.
    while (udev_device* device = udev_monitor_receive_device(mMonitor)) {
        Handle(device);
        udev_device_unref(device);
        ++handled;
    }
    return handled;
}

void UdevDeviceRegistry::Handle(udev_device* device)
{
    const std::string subsystem = Text(udev_device_get_subsystem(device));
    const std::string action = Text(udev_device_get_action(device));   // empty when enumerated
    // Held until the handling is over, so Added, Removed, CardAdded and FindCard run with mMutex
    // locked and must not lock it again: it is not recursive.
    std::lock_guard lock(mMutex);
    if (subsystem == kSoundSubsystem) {
        if (action == "add" && IsCard(device))
            CardAdded(device);
        return;
    }
    if (subsystem != kFireWireSubsystem)
        return;
    // Other actions, such as "bind" and "unbind", pass without effect.
    if (action == "remove")
        Removed(device);
    else if (action.empty() || action == "add" || action == "change")
        Added(device);
}

void UdevDeviceRegistry::Added(udev_device* device)
{
    // Units of a device (fw1.0) carry no node of their own; the device (fw1) does.
    const char* devnode = udev_device_get_devnode(device);
    const std::string syspath = Text(udev_device_get_syspath(device));
    uint64_t guid = 0;
    // Without a node the attributes are not read and guid stays 0.
    const bool isUnit = devnode && IsCorvaneDevice(Text(udev_device_get_sysattr_value(device, kVendorAttribute)),
                                                   Text(udev_device_get_sysattr_value(device, kGuidAttribute)), &guid);
    // A "change" (or a second look) may find the node handed to another device: the unit that was
    // there is withdrawn first.
    if (const auto known = mUnits.find(syspath); known != mUnits.end()) {
        // The same unit at the same node keeps its published entry, so listeners see no withdrawal
        // and return on a plain "change".
        if (isUnit && known->second.guid == guid && known->second.devnode == devnode)
            return;
        // The entry handle is read out of the unit before the erase destroys it.
        mStore.Terminate(known->second.device);
        mUnits.erase(known);
    }
    if (!isUnit)
        return;

    std::unique_ptr<CdevNode> node;
    const IOReturn result = CdevNode::Open(mCalls, devnode, node);
    if (result == kIOReturnNotPermitted) {
        // Remembered for AccessProblem until a later look opens the node or the device is removed.
        mDenied[syspath] = devnode;
        Log("UdevDeviceRegistry::Added() : no permission to open " + std::string(devnode) +
            "; the udev rule gives the logged-in user access\n");
        return;
    }
    if (result != kIOReturnSuccess) {
        // Unplugged while we looked, most often; its removal follows.
        Log("UdevDeviceRegistry::Added() : " + std::string(devnode) + " could not be opened (" + Hex(result) + ")\n");
        return;
    }
    // The GUID came from sysfs and the node was opened afterwards; in between, a name like
    // /dev/fw1 can pass to another device, so the opened node is asked again.
    if (node->Guid() != guid) {
        Log("UdevDeviceRegistry::Added() : " + std::string(devnode) + " now belongs to another device\n");
        return;
    }
    // Read while the node is open; the handle is then closed before the unit is published.
    const uint32_t nodeId = node->NodeId();
    node.reset();
    mDenied.erase(syspath);

    Unit unit;
    unit.guid = guid;
    unit.devnode = devnode;
    unit.nodeId = nodeId;
    // Finds a card that is there already. One that appears later is filled in by CardAdded.
    unit.card = FindCard(device);
    const bool xl = UnitIdentity::GuidModelField(guid) == UnitIdentity::kModelFieldXL;
    // The first entry returned is the one kept, and it is what Terminate gets when the unit is
    // withdrawn.
    unit.device = mStore.PublishUnit(mController, guid, nodeId, xl).front();
    mUnits[syspath] = unit;
}

void UdevDeviceRegistry::Removed(udev_device* device)
{
    // The path alone identifies the unit, since the attributes of a removed device may no longer
    // be readable.
    const std::string syspath = Text(udev_device_get_syspath(device));
    mDenied.erase(syspath);
    const auto found = mUnits.find(syspath);
    if (found == mUnits.end())
        return;
    mStore.Terminate(found->second.device);
    mUnits.erase(found);
}

std::string UdevDeviceRegistry::FindCard(udev_device* unit)
{
    std::string card;
    udev_enumerate* enumerate = udev_enumerate_new(mUdev);
    if (!enumerate)
        return card;
    udev_enumerate_add_match_subsystem(enumerate, kSoundSubsystem);
    // The parent match takes in the whole subtree, so a card below fw1.0 is found from fw1. The
    // first card in udev's order is taken.
    udev_enumerate_add_match_parent(enumerate, unit);
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        udev_device* device = udev_device_new_from_syspath(mUdev, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        if (card.empty() && IsCard(device))
            card = Text(udev_device_get_sysname(device));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return card;
}

void UdevDeviceRegistry::CardAdded(udev_device* card)
{
    // The card hangs below the unit's device, possibly through one of its units (fw1.0).
    for (udev_device* parent = udev_device_get_parent(card); parent; parent = udev_device_get_parent(parent)) {
        // From card1 the walk may pass fw1.0 and then reach fw1, whose path is a key of mUnits. A
        // card with no known unit above it, such as a built-in one, is left alone. The parents
        // belong to the child device and are not released here.
        const auto found = mUnits.find(Text(udev_device_get_syspath(parent)));
        if (found != mUnits.end()) {
            found->second.card = Text(udev_device_get_sysname(card));
            return;
        }
    }
}

std::string UdevDeviceRegistry::AlsaCard(uint64_t guid) const
{
    std::lock_guard lock(mMutex);
    // The map is keyed by path, so a GUID is looked up by going through the units.
    for (const auto& [path, unit] : mUnits)
        if (unit.guid == guid)
            return unit.card;
    return {};
}

size_t UdevDeviceRegistry::UnitCount() const
{
    std::lock_guard lock(mMutex);
    return mUnits.size();
}

std::vector<CdevUnitNode> UdevDeviceRegistry::UnitNodes() const
{
    std::lock_guard lock(mMutex);
    std::vector<CdevUnitNode> nodes;
    for (const auto& [path, unit] : mUnits)
        nodes.push_back({unit.devnode, unit.guid, unit.nodeId});
    return nodes;
}

std::string UdevDeviceRegistry::AccessProblem() const
{
    std::lock_guard lock(mMutex);
    if (mDenied.empty())
        return {};
    // With several nodes denied, the one whose sysfs path sorts first is named.
    return "No permission to open " + mDenied.begin()->second + ": install the udev rule and replug the unit";
}

std::unique_ptr<MatchingNotification> UdevDeviceRegistry::AddMatchingNotification(const RegistryMatch& match,
                                                                                 MatchingCallback callback)
{
    // This call and the three after it go straight to mStore without taking mMutex, which guards
    // the maps of units and denied nodes.
    return mStore.AddMatchingNotification(match, std::move(callback));
}

std::unique_ptr<InterestNotification> UdevDeviceRegistry::AddInterestNotification(RegistryEntry entry,
                                                                                 InterestCallback callback)
{
    return mStore.AddInterestNotification(entry, std::move(callback));
}

RegistryEntry UdevDeviceRegistry::GetParent(RegistryEntry entry)
{
    return mStore.GetParent(entry);
}

bool UdevDeviceRegistry::GetNumberProperty(RegistryEntry entry, std::string_view key, int64_t* value)
{
    return mStore.GetNumberProperty(entry, key, value);
}

} // namespace platform::linux_backend
