// The real services of FireWire transfers, unit discovery and the updater's device access over the
// kernel's interfaces.
#pragma once
#include "platform/linux/CdevFireWireAudio.h"
#include "platform/linux/CdevFireWireDevice.h"
#include "platform/linux/UdevDeviceRegistry.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::linux_backend {

// Where the kernel's FireWire stack shows itself when it is loaded.
constexpr const char* kFireWireBusFolder = "/sys/bus/firewire";

// Installs the real services process-wide for as long as it lives, and puts back what was there.
// Without the kernel's FireWire stack nothing is found, as with no unit connected, and `log` is told why.
class LinuxBackend {
public:
    using Log = std::function<void(const std::string&)>;

    explicit LinuxBackend(Log log, const std::string& fireWireBusFolder = kFireWireBusFolder);
    LinuxBackend(const LinuxBackend&) = delete;
    LinuxBackend& operator=(const LinuxBackend&) = delete;

    bool HasFireWire() const { return mHasFireWire; }
    UdevDeviceRegistry& Registry() { return mRegistry; }

private:
    bool mHasFireWire = false;
    UdevDeviceRegistry mRegistry;
    CdevFireWireAudio mTransport;
    CdevFireWireDevices mDevices;
    ScopedDeviceRegistry mInstalledRegistry{mRegistry};
    ScopedFireWireAudio mInstalledTransport{mTransport};
    ScopedFireWireDevices mInstalledDevices{mDevices};
};

} // namespace platform::linux_backend
