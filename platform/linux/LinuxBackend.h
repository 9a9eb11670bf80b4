// The choice between the real services and the simulated world, and the real services themselves:
// FireWire transfers, unit discovery and the updater's device access over the kernel's interfaces.
#pragma once
#include "platform/linux/CdevFireWireAudio.h"
#include "platform/linux/CdevFireWireDevice.h"
#include "platform/linux/UdevDeviceRegistry.h"
#include "platform/SimulatedWorld.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::linux_backend {

using platform::kSimulateSwitch;
using platform::kSimulationVariable;
// Where the kernel's FireWire stack shows itself when it is loaded.
constexpr const char* kFireWireBusFolder = "/sys/bus/firewire";

// Whether the program runs on the simulated world: the switch was given or CORVANE_SIM is set.
bool ChoosesSimulation(bool simulateSwitch);

// Installs the real services process-wide for as long as it lives, and puts back what was there.
// Without the kernel's FireWire stack nothing is found, as with no unit connected, and `log` is told why.
class LinuxBackend {
public:
    using Log = std::function<void(const std::string&)>;

    explicit LinuxBackend(Log log, const std::string& fireWireBusFolder = kFireWireBusFolder);
    ~LinuxBackend();
    LinuxBackend(const LinuxBackend&) = delete;
    LinuxBackend& operator=(const LinuxBackend&) = delete;

    bool HasFireWire() const { return mHasFireWire; }
    UdevDeviceRegistry& Registry() { return mRegistry; }

private:
    bool mHasFireWire = false;
    UdevDeviceRegistry mRegistry;
    CdevFireWireAudio mTransport;
    CdevFireWireDevices mDevices;
    DeviceRegistry* mPreviousRegistry = nullptr;
    FireWireAudio* mPreviousTransport = nullptr;
    FireWireDevices* mPreviousDevices = nullptr;
};

// Both programs call this at start: null on the simulated world, which it builds from the environment
// (SimWorld::Default), else the installed real services.
std::unique_ptr<LinuxBackend> InstallBackend(bool simulateSwitch, LinuxBackend::Log log);

} // namespace platform::linux_backend
