// A umockdev sysfs testbed with FireWire nodes, their unit devices, kernel drivers and sound cards.
#pragma once
#include <cstdint>
#include <map>
#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;

class SysfsTestbed {
public:
    SysfsTestbed();
    ~SysfsTestbed();
    SysfsTestbed(const SysfsTestbed&) = delete;
    SysfsTestbed& operator=(const SysfsTestbed&) = delete;

    // The testbed's sysfs folder and its root (what umockdev's preload takes as UMOCKDEV_DIR).
    std::string SysDir() const;
    std::string RootDir() const;

    // A driver of the firewire bus with empty bind and unbind files.
    void AddDriver(const std::string& driver);
    // A node ("fw1") with its "guid" attribute in the kernel's format.
    void AddNode(const std::string& node, uint64_t guid);
    // A unit device ("fw1.0") of its node, bound to `driver` unless it is empty.
    void AddUnit(const std::string& unit, const std::string& driver);
    // Takes a device off the bus, as the kernel does when a node leaves it; a node's units go before it.
    void RemoveDevice(const std::string& name);
    // Binds a unit device to `driver`, or unbinds it when `driver` is empty (as the kernel does).
    void SetDriver(const std::string& unit, const std::string& driver);
    // An ALSA card ("card1") whose parent is the unit device; with no unit, a card on the PCI bus.
    void AddCard(const std::string& card, const std::string& unit, const std::string& id);
    // Makes a file unwritable from then on (a write the kernel refuses): replaced by a folder.
    void BreakFile(const std::string& relativePath);

    // Every regular file under sysfs with what it holds, by path relative to the sysfs folder.
    std::map<std::string, std::string> Files() const;
    std::string Read(const std::string& relativePath) const;

private:
    std::string DevicePath(const std::string& name) const;

    UMockdevTestbed* mTestbed = nullptr;
    std::map<std::string, std::string> mDevicePaths;   // device name -> path under /sys
};
