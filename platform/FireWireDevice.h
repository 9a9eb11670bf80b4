// FireWire device matching and the device interface the updater uses for block transfers.
#pragma once
#include "platform/IOReturn.h"
#include "platform/ServiceSlot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// A 48-bit FireWire address of one node.
struct FireWireAddress {
    uint16_t nodeId = 0;
    uint16_t addressHi = 0;
    uint32_t addressLo = 0;
};

// One FireWire device seen by the device registry.
struct FireWireService {
    uint32_t id = 0;                  // the registry's handle, unique while the bus stands
    std::optional<uint32_t> vendorId; // absent when the configuration ROM's root directory has no vendor entry
    std::optional<uint64_t> guid;     // absent when the device publishes none
};

// Whether a device answers a match on `vendorId`: by its vendor id, or, when it has none, by the GUID
// test of that maker's family. A boot loader's configuration ROM may lack the vendor entry; a device
// that names another vendor is never taken.
bool MatchesVendor(const FireWireService& service, uint32_t vendorId);

// The user-space interface to one device. Calls are made from one thread at a time.
class FireWireDevice {
public:
    virtual ~FireWireDevice() = default;

    virtual IOReturn Open() = 0;
    virtual void Close() = 0;
    virtual uint32_t GetBusGeneration() const = 0;
    // Block transfers, bytes in bus order. `size` is the byte count asked for and, on return, the
    // count moved. With `failOnReset` a transfer made in an older bus generation than `generation`
    // fails with kIOReturnBusGeneration.
    virtual IOReturn Read(const FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                          uint32_t generation) = 0;
    virtual IOReturn Write(const FireWireAddress& address, const void* buffer, uint32_t& size,
                           bool failOnReset, uint32_t generation) = 0;
};

// The registry of FireWire devices on the bus.
class FireWireDevices {
public:
    virtual ~FireWireDevices() = default;

    // Every device that MatchesVendor `vendorId`, in the registry's order. Nothing is opened.
    virtual std::vector<FireWireService> Match(uint32_t vendorId) = 0;
    // Makes a device interface for `service`; on failure returns the reason and leaves `device` empty.
    virtual IOReturn CreateDeviceInterface(const FireWireService& service,
                                           std::unique_ptr<FireWireDevice>& device) = 0;
};

// The process's FireWire devices; asking before they are installed stops the program
// (platform/ServiceSlot.h). Not owned.
FireWireDevices& GetFireWireDevices();
// Installs `devices` (nullptr: none); returns the previous one or nullptr.
FireWireDevices* SetFireWireDevices(FireWireDevices* devices);

// Installs a FireWire backend for the lifetime of a scope (tests).
using ScopedFireWireDevices = ScopedService<FireWireDevices, SetFireWireDevices>;

} // namespace platform
