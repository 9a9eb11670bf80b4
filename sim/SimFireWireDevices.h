// The simulated FireWire devices the updater sees: each unit's boot loader behind a device interface.
#pragma once
#include "platform/FireWireDevice.h"
#include "protocol/Identity.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

class SimBootLoader;

// A FireWire device interface on one simulated unit.
class SimBootLoaderDevice final : public FireWireDevice {
public:
    SimBootLoaderDevice(std::shared_ptr<SimBootLoader> unit, uint32_t generation, IOReturn openResult);

    IOReturn Open() override;
    void Close() override;
    uint32_t GetBusGeneration() const override { return mGeneration; }
    IOReturn Read(const FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                  uint32_t generation) override;
    IOReturn Write(const FireWireAddress& address, const void* buffer, uint32_t& size, bool failOnReset,
                   uint32_t generation) override;

private:
    IOReturn Check(bool failOnReset, uint32_t generation) const;

    std::shared_ptr<SimBootLoader> mUnit;
    const uint32_t mGeneration;
    const IOReturn mOpenResult;
    bool mOpen = false;
};

// The simulated FireWire bus: units of the family and, for matching tests, other devices.
class SimFireWireDevices final : public FireWireDevices {
public:
    std::vector<FireWireService> Match(uint32_t vendorId) override;
    IOReturn CreateDeviceInterface(const FireWireService& service,
                                   std::unique_ptr<FireWireDevice>& device) override;

    // A unit; without a vendor id its boot loader's configuration ROM has no vendor entry.
    std::shared_ptr<SimBootLoader> AddUnit(uint64_t guid, std::string stateDir = {},
                                           std::optional<uint32_t> vendorId = UnitIdentity::kVendorId);
    // Puts a unit's boot loader on the bus, or takes it off; either is a bus reset, which starts a new
    // generation.
    void PlugUnit(std::shared_ptr<SimBootLoader> unit);
    void UnplugUnit(const SimBootLoader& unit);
    // A device without a boot loader of ours; its interface cannot be made. Without a vendor id its
    // configuration ROM has no vendor entry.
    void AddDevice(std::optional<uint32_t> vendorId, std::optional<uint64_t> guid);
    void SetBusGeneration(uint32_t generation);
    void SetCreateResult(IOReturn result);
    void SetOpenResult(IOReturn result);
    size_t InterfacesMade() const;
    uint32_t BusGeneration() const;

private:
    struct Node {
        FireWireService service;
        std::shared_ptr<SimBootLoader> unit;
    };

    mutable std::mutex mMutex;
    std::vector<Node> mNodes;
    uint32_t mNextId = 1;
    uint32_t mGeneration = 1;
    IOReturn mCreateResult = kIOReturnSuccess;
    IOReturn mOpenResult = kIOReturnSuccess;
    size_t mInterfacesMade = 0;
};

} // namespace platform::sim
