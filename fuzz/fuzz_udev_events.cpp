// Unit discovery fed by udev: FireWire devices with any vendor and GUID texts (or none), with or without
// a device node and a sound card below them, then add, change, remove and other uevents with attributes
// rewritten in between, against umockdev's testbed (real libudev over a fake sysfs and uevent socket;
// run under umockdev-wrapper). Each device's node answers GET_INFO with any configuration ROM, or
// refuses to open. Every unit listed is a device present with a node whose attributes, as its last add
// or change announced them, name a unit of the family with the unit's GUID (read a second way, from the
// kernel's documented formats): a change that makes a unit's device foreign withdraws the unit. No unit
// outlives the removal of its device.
#include "platform/Clock.h"
#include "platform/linux/UdevDeviceRegistry.h"
#include "platform/MainThread.h"
#include "tests/support/ByteSource.h"
#include "tests/support/SysfsAttributes.h"

#include <linux/firewire-cdev.h>
#include <umockdev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::linux_backend;

namespace {

constexpr size_t kMaxDevices = 4;
constexpr size_t kMaxEvents = 8;
constexpr size_t kMaxText = 24;
constexpr size_t kRomBytes = 1024;
// An upper bound only: the wait ends with the first uevent, which umockdev has already sent.
constexpr int kEventWaitMs = 500;
constexpr const char* kFamilyVendor = "0x0c0a7e\n";
constexpr const char* kActions[] = {"add", "change", "remove", "bind", "unbind", "move", "online", "offline"};

// The device nodes as the character device answers them: an open may fail as the kernel's does
// (no permission, gone), and GET_INFO hands over any ROM and bus state (linux/firewire-cdev.h).
class NodeCalls final : public SysCalls {
public:
    explicit NodeCalls(fuzzing::ByteSource& in) : mIn(in) {}

    int Open(const char*, int) override
    {
        const uint8_t pick = mIn.Byte();
        if (pick >= 224) {
            errno = pick & 1 ? EACCES : ENODEV;
            return -1;
        }
        return 3;
    }
    int Close(int) override { return 0; }
    int Ioctl(int, unsigned long request, void* argument) override
    {
        if (request == FW_CDEV_IOC_GET_SPEED)
            return mIn.Byte() % 6;
        if (request != FW_CDEV_IOC_GET_INFO)
            return 0;
        auto& info = *static_cast<fw_cdev_get_info*>(argument);
        std::vector<uint8_t> rom(4 * (mIn.Byte() % (kRomBytes / 4 + 1)), 0);
        mIn.Take(rom.data(), rom.size());
        const size_t copied = std::min<size_t>(info.rom_length, rom.size());
        if (info.rom && copied)
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info.rom)), rom.data(), copied);
        info.rom_length = static_cast<uint32_t>(rom.size());
        if (info.bus_reset) {
            fw_cdev_event_bus_reset reset{};
            reset.type = FW_CDEV_EVENT_BUS_RESET;
            reset.node_id = 0xFFC0 | (mIn.Byte() & 0x3F);
            reset.local_node_id = 0xFFC0;
            reset.generation = 1;
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info.bus_reset)), &reset, sizeof reset);
        }
        return 0;
    }
    ssize_t Read(int, void*, size_t) override
    {
        errno = EAGAIN;
        return -1;
    }
    int Poll(pollfd* fds, nfds_t, int) override
    {
        fds[0].revents = 0;
        return 0;
    }
    std::vector<std::string> FireWireNodes() override { return {}; }

private:
    fuzzing::ByteSource& mIn;
};

std::string FamilyGuid(fuzzing::ByteSource& in)
{
    char text[32];
    const uint32_t model = in.Byte() & 1 ? 6 : 3;
    std::snprintf(text, sizeof text, "0x0c0a7e01%04x%04x\n", model, in.Byte() << 8 | in.Byte());
    return text;
}

// An attribute text: the family's, another maker's, or any bytes up to the first NUL (the testbed
// takes a C string).
std::string Attribute(fuzzing::ByteSource& in, bool guid)
{
    const uint8_t pick = in.Byte();
    if (pick < 128)
        return guid ? FamilyGuid(in) : kFamilyVendor;
    if (pick < 160)
        return guid ? "0x0011d1fffe00a1b2\n" : "0x0011d1\n";
    return in.Text(kMaxText).c_str();
}

struct Device {
    std::string name;
    std::string syspath;
    bool present = false;
    bool withNode = false;
    // The attributes in sysfs, and as the last add or change announced them (or as found at the start).
    std::string vendor;
    std::string guid;
    std::string announcedVendor;
    std::string announcedGuid;
};

UMockdevTestbed* Testbed()
{
    static UMockdevTestbed* const testbed = [] {
        UMockdevTestbed* made = umockdev_testbed_new();
        if (!umockdev_in_mock_environment()) {
            std::fprintf(stderr, "fuzz_udev_events runs under umockdev-wrapper\n");
            std::abort();
        }
        // The testbed's folder goes only with the testbed; kept to the exit, it would stay behind.
        std::atexit([] { g_object_unref(Testbed()); });
        return made;
    }();
    return testbed;
}

// `cards` counts the sound cards made for this input: the kernel never gives two cards one number
// (and umockdev refuses a second class link of one name).
void Add(UMockdevTestbed* testbed, Device& device, fuzzing::ByteSource& in, int& cards)
{
    const std::string vendor = Attribute(in, false);
    const std::string guid = Attribute(in, true);
    const std::string devnode = "/dev/" + device.name;
    const bool withNode = in.Byte() < 224;
    gchar* path = umockdev_testbed_add_device(testbed, "firewire", device.name.c_str(), nullptr, "vendor",
                                              vendor.c_str(), "guid", guid.c_str(), nullptr,
                                              withNode ? "DEVNAME" : nullptr, devnode.c_str(), nullptr);
    device.syspath = path ? path : "";
    device.present = path != nullptr;
    device.withNode = withNode;
    device.vendor = device.announcedVendor = vendor;
    device.guid = device.announcedGuid = guid;
    g_free(path);
    if (device.present && in.Byte() >= 192) {
        const std::string card = "card" + std::to_string(cards++);
        g_free(umockdev_testbed_add_device(testbed, "sound", card.c_str(), device.syspath.c_str(), "number", "1",
                                           nullptr, nullptr));
    }
}

// Each unit listed stands for one device present, with a node, whose announced attributes name a unit
// of the family with the unit's GUID.
void CheckUnits(const UdevDeviceRegistry& registry, const std::vector<Device>& devices)
{
    const std::vector<CdevUnitNode> units = registry.UnitNodes();
    for (size_t i = 0; i < units.size(); ++i) {
        const CdevUnitNode& unit = units[i];
        const Device* found = nullptr;
        for (const Device& device : devices) {
            if (device.present && device.withNode && "/dev/" + device.name == unit.devnode)
                found = &device;
        }
        if (!found || !fuzzing::FamilyAttributes(found->announcedVendor, found->announcedGuid) ||
            fuzzing::SysfsNumber(found->announcedGuid) != unit.guid)
            __builtin_trap();
        for (size_t j = 0; j < i; ++j) {
            if (units[j].devnode == unit.devnode)
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::ManualPoster main;
    static const bool installed = [] {
        platform::SetMainThread(&main);
        return true;
    }();
    (void)installed;
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    UMockdevTestbed* testbed = Testbed();
    umockdev_testbed_clear(testbed);

    fuzzing::ByteSource in(data, size);
    std::vector<Device> devices(1 + in.Byte() % kMaxDevices);
    int cards = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        devices[i].name = "fw" + std::to_string(i + 1);
        if (in.Byte() < 192)
            Add(testbed, devices[i], in, cards);
    }

    NodeCalls calls(in);
    {
        UdevDeviceRegistry registry(calls);
        if (!registry.Start(false))
            __builtin_trap();
        main.Pump();
        CheckUnits(registry, devices);
        const size_t events = in.Byte() % (kMaxEvents + 1);
        for (size_t e = 0; e < events; ++e) {
            Device& device = devices[in.Byte() % devices.size()];
            const uint8_t pick = in.Byte();
            const char* action = kActions[pick % std::size(kActions)];
            if (!device.present) {
                // A device comes (back) with an add.
                Add(testbed, device, in, cards);
                action = "add";
            } else if (pick & 0x80) {
                // A change that rewrites an attribute first.
                const bool guid = pick & 0x40;
                std::string& attribute = guid ? device.guid : device.vendor;
                attribute = Attribute(in, guid);
                umockdev_testbed_set_attribute(testbed, device.syspath.c_str(), guid ? "guid" : "vendor",
                                               attribute.c_str());
            }
            if (!device.present)
                continue;
            umockdev_testbed_uevent(testbed, device.syspath.c_str(), action);
            registry.ProcessEvents(kEventWaitMs);
            main.Pump();
            if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0) {
                device.announcedVendor = device.vendor;
                device.announcedGuid = device.guid;
            }
            CheckUnits(registry, devices);
            // The kernel takes the device out of sysfs as it reports the removal.
            if (std::strcmp(action, "remove") == 0) {
                umockdev_testbed_remove_device(testbed, device.syspath.c_str());
                device.present = false;
            }
        }
        size_t present = 0;
        for (const Device& device : devices)
            present += device.present;
        if (registry.UnitCount() > present)
            __builtin_trap();
        // Every device goes: no unit may stay behind.
        for (Device& device : devices) {
            if (!device.present)
                continue;
            umockdev_testbed_uevent(testbed, device.syspath.c_str(), "remove");
            registry.ProcessEvents(kEventWaitMs);
            umockdev_testbed_remove_device(testbed, device.syspath.c_str());
            device.present = false;
        }
        main.Pump();
        if (registry.UnitCount() != 0)
            __builtin_trap();
    }
    main.Pump();
    return 0;
}
