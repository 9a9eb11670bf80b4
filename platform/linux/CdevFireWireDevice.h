// The updater's FireWire devices over the kernel's character devices: the devices udev lists, and a
// device interface with block reads and writes at 48-bit addresses in a bus generation.
#pragma once
#include "platform/FireWireDevice.h"
#include "platform/linux/CdevNode.h"
#include "platform/linux/SysCalls.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::linux_backend {

// One FireWire device as sysfs shows it; vendor and GUID as the kernel's text. No vendor when the
// configuration ROM's root directory has no vendor entry: drivers/firewire/core-device.c then makes no
// "vendor" attribute.
struct FireWireNodeInfo {
    std::string devnode;
    std::optional<std::string> vendor;
    std::string guid;
};

// The devices of the "firewire" subsystem that have a device node, in udev's order.
std::vector<FireWireNodeInfo> UdevFireWireNodes();

class CdevFireWireDevices final : public FireWireDevices {
public:
    using Lister = std::function<std::vector<FireWireNodeInfo>()>;
    // `log` receives a line (ending in a newline) when a device cannot be opened.
    CdevFireWireDevices(SysCalls& calls, Lister list, std::function<void(const std::string&)> log = {});

    std::vector<FireWireService> Match(uint32_t vendorId) override;
    IOReturn CreateDeviceInterface(const FireWireService& service, std::unique_ptr<FireWireDevice>& device) override;

private:
    struct Known {
        std::string devnode;
        std::optional<uint64_t> guid;
    };

    SysCalls& mCalls;
    Lister mList;
    std::function<void(const std::string&)> mLog;
    std::mutex mMutex;
    std::map<uint32_t, Known> mKnown;   // by service id
    uint32_t mNextId = 1;
};

// A device interface on one /dev/fw*. Calls are made from one thread at a time.
class CdevFireWireDevice final : public FireWireDevice {
public:
    CdevFireWireDevice(SysCalls& calls, std::string devnode, std::optional<uint64_t> guid,
                       std::function<void(const std::string&)> log);

    // kIOReturnNotPermitted when the user may not open the node; kIOReturnDeviceRemoved when it is
    // gone or now belongs to another device.
    IOReturn Open() override;
    void Close() override;
    uint32_t GetBusGeneration() const override;
    IOReturn Read(const FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                  uint32_t generation) override;
    IOReturn Write(const FireWireAddress& address, const void* buffer, uint32_t& size, bool failOnReset,
                   uint32_t generation) override;

private:
    SysCalls& mCalls;
    const std::string mDevnode;
    const std::optional<uint64_t> mGuid;
    std::function<void(const std::string&)> mLog;
    std::unique_ptr<CdevNode> mNode;
};

} // namespace platform::linux_backend
