/*
 * Finds FireWire devices through udev and carries out block transfers on the one chosen.
 * UdevFireWireNodes collects each device's path and attribute text; Match parses that text,
 * filters by vendor and records path and GUID in mKnown under a service id. CreateDeviceInterface
 * turns such an id into a device object, so Match has to run first. The object touches the
 * hardware only from its own Open onwards, and its reads and writes fail until then.
 */
#include "platform/linux/CdevFireWireDevice.h"

#include "platform/linux/UdevAttributes.h"

#include <libudev.h>

#include <cinttypes>
#include <cstdio>

namespace platform::linux_backend {

namespace {

// Widens the high part before shifting, so that no bits are lost: addressHi 0xFFFF with addressLo
// 0x00001000 gives 0xFFFF00001000.
uint64_t Offset(const FireWireAddress& address)
{
    return (static_cast<uint64_t>(address.addressHi) << 32) | address.addressLo;
}

std::string Text(const char* text)
{
    // libudev returns null for an attribute that does not exist, and a std::string must not be
    // built from null.
    return text ? std::string(text) : std::string();
}

} // namespace

std::vector<FireWireNodeInfo> UdevFireWireNodes()
{
    std::vector<FireWireNodeInfo> nodes;
    udev* context = udev_new();
    if (!context)
        return nodes;
    // When no enumerator can be made, the context is still released below and the list comes back
    // empty.
    if (udev_enumerate* enumerate = udev_enumerate_new(context)) {
        udev_enumerate_add_match_subsystem(enumerate, "firewire");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            // A device can disappear between the scan and this lookup; it is then skipped.
            if (!device)
                continue;
            if (const char* devnode = udev_device_get_devnode(device)) {
                // A missing vendor stays distinct from an unreadable one: Match keeps considering
                // the first and drops the second.
                const char* vendor = udev_device_get_sysattr_value(device, "vendor");
                nodes.push_back({devnode, vendor ? std::optional<std::string>(vendor) : std::nullopt,
                                 Text(udev_device_get_sysattr_value(device, "guid"))});
            }
            // The strings libudev returned belong to the device, so they have to be copied into
            // nodes before this reference is dropped.
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
    }
    udev_unref(context);
    return nodes;
}

CdevFireWireDevices::CdevFireWireDevices(SysCalls& calls, Lister list, std::function<void(const std::string&)> log)
    : mCalls(calls), mList(std::move(list)), mLog(std::move(log))
{
}

std::vector<FireWireService> CdevFireWireDevices::Match(uint32_t vendorId)
{
    std::vector<FireWireService> services;
    // The lister runs before the lock is taken, so a slow scan does not hold up
    // CreateDeviceInterface on another thread.
    const std::vector<FireWireNodeInfo> nodes = mList ? mList() : std::vector<FireWireNodeInfo>{};
    std::lock_guard lock(mMutex);
    for (const FireWireNodeInfo& node : nodes) {
        std::optional<uint32_t> vendor;
        if (node.vendor) {
            // drivers/firewire/core-device.c writes the 24-bit immediate value ("0x%06x"); other text is no
            // vendor of ours.
            uint64_t parsed = 0;
            // Anything wider than 24 bits is rejected too: 0xFFFFFF passes, 0x1000000 does not.
            if (!ParseSysfsHex(*node.vendor, &parsed) || parsed > 0xFFFFFF)
                continue;
            vendor = static_cast<uint32_t>(parsed);
        }
        std::optional<uint64_t> guid;
        // Text that does not parse leaves guid empty. The device can still be matched, but its
        // Open then has no GUID to compare.
        if (uint64_t parsed = 0; ParseSysfsHex(node.guid, &parsed))
            guid = parsed;
        if (!MatchesVendor(FireWireService{0, vendor, guid}, vendorId))
            continue;
        // A device keeps its id while it stays at the same node with the same GUID.
        uint32_t id = 0;
        // Path and GUID must both agree. Two empty GUIDs compare equal, so a device without a
        // readable GUID keeps its id by path alone.
        for (const auto& [known, entry] : mKnown)
            if (entry.devnode == node.devnode && entry.guid == guid)
                id = known;
        // Zero marks a device not seen before, which works because ids start at 1. Old entries
        // stay in mKnown: if another GUID turns up at the same path it gets a new id, and the old
        // id still leads to the old GUID.
        if (id == 0) {
            id = mNextId++;
            mKnown[id] = Known{node.devnode, guid};
        }
        services.push_back(FireWireService{id, vendor, guid});
    }
    return services;
}

IOReturn CdevFireWireDevices::CreateDeviceInterface(const FireWireService& service,
                                                    std::unique_ptr<FireWireDevice>& device)
{
    std::lock_guard lock(mMutex);
    // Only the id of the caller's service counts; path and GUID come from the entry Match
    // recorded.
    const auto found = mKnown.find(service.id);
    if (found == mKnown.end())
        return kIOReturnError;
    // Nothing is opened yet, so a device that has gone since Match shows up as an error from Open.
    device = std::make_unique<CdevFireWireDevice>(mCalls, found->second.devnode, found->second.guid, mLog);
    return kIOReturnSuccess;
}

CdevFireWireDevice::CdevFireWireDevice(SysCalls& calls, std::string devnode, std::optional<uint64_t> guid,
                                       std::function<void(const std::string&)> log)
    : mCalls(calls), mDevnode(std::move(devnode)), mGuid(guid), mLog(std::move(log))
{
}

IOReturn CdevFireWireDevice::Open()
{
    if (mNode)
        return kIOReturnSuccess;
    // The node stays local until it passes the GUID check; on a mismatch it is destroyed on
    // return, which closes the file, and mNode remains empty.
    std::unique_ptr<CdevNode> node;
    IOReturn result = CdevNode::Open(mCalls, mDevnode, node);
    // The node may have been handed to another device since it was listed.
    if (result == kIOReturnSuccess && mGuid && node->Guid() != *mGuid)
        result = kIOReturnDeviceRemoved;
    if (result != kIOReturnSuccess) {
        if (mLog) {
            char code[16] = {};
            std::snprintf(code, sizeof code, "0x%08" PRIX32, static_cast<uint32_t>(result));
            mLog(result == kIOReturnNotPermitted
                     ? "CdevFireWireDevice::Open() : no permission to open " + mDevnode +
                           "; the udev rule gives the logged-in user access\n"
                     : "CdevFireWireDevice::Open() : " + mDevnode + " could not be opened (" + code + ")\n");
        }
        return result;
    }
    mNode = std::move(node);
    return kIOReturnSuccess;
}

void CdevFireWireDevice::Close()
{
    // Destroying the node closes its file. Calling this twice does no harm, and Open may be called
    // again afterwards.
    mNode.reset();
}

uint32_t CdevFireWireDevice::GetBusGeneration() const
{
    // Generation() first handles the queued bus resets, so the value is current; 0 stands for a
    // device that is not open.
    return mNode ? mNode->Generation() : 0;
}

IOReturn CdevFireWireDevice::Read(const FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                                  uint32_t generation)
{
    // A null buffer is accepted for size 0; the transfer then sends nothing and succeeds.
    if (!mNode || (size > 0 && !buffer))
        return kIOReturnError;
    const IOReturn result =
        mNode->ReadBlock(Offset(address), static_cast<uint8_t*>(buffer), size, {failOnReset, generation});
    // The size is all or nothing: if a later block fails, 0 is reported although earlier blocks
    // may already have filled part of the buffer.
    if (result != kIOReturnSuccess)
        size = 0;
    return result;
}

IOReturn CdevFireWireDevice::Write(const FireWireAddress& address, const void* buffer, uint32_t& size,
                                   bool failOnReset, uint32_t generation)
{
    if (!mNode || (size > 0 && !buffer))
        return kIOReturnError;
    // The boot loader takes each record written to its mailbox once, and acts on it; a write whose
    // response a bus reset lost is never sent again.
    const IOReturn result = mNode->WriteBlock(Offset(address), static_cast<const uint8_t*>(buffer), size,
                                              {failOnReset, generation, true});
    // A size of 0 does not mean the device received nothing: blocks sent before the failing one
    // may have arrived.
    if (result != kIOReturnSuccess)
        size = 0;
    return result;
}

} // namespace platform::linux_backend
