/*
 * Simulates the bus on which the updater finds boot loaders. Match lists the services of a vendor,
 * CreateDeviceInterface turns one of them into a SimBootLoaderDevice, and that device must be
 * opened before its reads and writes reach the boot loader. The nodes, the generation and the
 * scripted results share one mutex, while a device works on the copies it was given when made.
 */
#include "sim/SimFireWireDevices.h"

#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/UnderLock.h"

#include <algorithm>

namespace platform::sim {

// The device shares ownership of the unit, so unplugging the unit does not destroy it under an
// existing device.
SimBootLoaderDevice::SimBootLoaderDevice(std::shared_ptr<SimBootLoader> unit, uint32_t generation,
                                         IOReturn openResult)
    : mUnit(std::move(unit)), mGeneration(generation), mOpenResult(openResult)
{
}

IOReturn SimBootLoaderDevice::Open()
{
    if (mOpenResult != kIOReturnSuccess)
        return mOpenResult;
    mOpen = true;
    return kIOReturnSuccess;
}

void SimBootLoaderDevice::Close()
{
    mOpen = false;
}

// The generation counts only when failOnReset is set, and it is compared with the one the device
// was made in. A device made in generation 1 answers kIOReturnBusGeneration to a caller that
// passes 2, and lets 1 through.
IOReturn SimBootLoaderDevice::Check(bool failOnReset, uint32_t generation) const
{
    if (!mOpen)
        return kIOReturnError;
    if (failOnReset && generation != mGeneration)
        return kIOReturnBusGeneration;
    return kIOReturnSuccess;
}

IOReturn SimBootLoaderDevice::Read(const FireWireAddress& address, void* buffer, uint32_t& size,
                                   bool failOnReset, uint32_t generation)
{
    IOReturn result = Check(failOnReset, generation);
    if (result != kIOReturnSuccess) {
        // A refused transfer reports zero bytes moved, so the caller cannot take its requested
        // size for a result.
        size = 0;
        return result;
    }
    return mUnit->Read(address, buffer, size);
}

IOReturn SimBootLoaderDevice::Write(const FireWireAddress& address, const void* buffer, uint32_t& size,
                                    bool failOnReset, uint32_t generation)
{
    IOReturn result = Check(failOnReset, generation);
    if (result != kIOReturnSuccess) {
        size = 0;
        return result;
    }
    return mUnit->Write(address, buffer, size);
}

std::vector<FireWireService> SimFireWireDevices::Match(uint32_t vendorId)
{
    std::lock_guard lock(mMutex);
    std::vector<FireWireService> matched;
    for (const Node& node : mNodes) {
        if (MatchesVendor(node.service, vendorId))
            matched.push_back(node.service);
    }
    return matched;
}

IOReturn SimFireWireDevices::CreateDeviceInterface(const FireWireService& service,
                                                   std::unique_ptr<FireWireDevice>& device)
{
    std::lock_guard lock(mMutex);
    // Cleared first, so that every failure leaves the caller without a device.
    device.reset();
    auto node = std::find_if(mNodes.begin(), mNodes.end(),
                             [&](const Node& n) { return n.service.id == service.id; });
    // Nodes from AddDevice have no unit and fail here, whatever the scripted create result is.
    if (node == mNodes.end() || !node->unit)
        return kIOReturnError;
    if (mCreateResult != kIOReturnSuccess)
        return mCreateResult;
    // The generation and open result are copied in, so later changes to them reach only devices
    // made afterwards.
    device = std::make_unique<SimBootLoaderDevice>(node->unit, mGeneration, mOpenResult);
    ++mInterfacesMade;
    return kIOReturnSuccess;
}

std::shared_ptr<SimBootLoader> SimFireWireDevices::AddUnit(uint64_t guid, std::string stateDir,
                                                           std::optional<uint32_t> vendorId)
{
    auto unit = std::make_shared<SimBootLoader>(guid, std::move(stateDir));
    std::lock_guard lock(mMutex);
    // Unlike PlugUnit, this leaves the generation as it is.
    mNodes.push_back({{mNextId++, vendorId, guid}, unit});
    return unit;
}

void SimFireWireDevices::PlugUnit(std::shared_ptr<SimBootLoader> unit)
{
    std::lock_guard lock(mMutex);
    const uint64_t guid = unit->Guid();
    mNodes.push_back({{mNextId++, UnitIdentity::kVendorId, guid}, std::move(unit)});
    ++mGeneration;
}

void SimFireWireDevices::UnplugUnit(const SimBootLoader& unit)
{
    std::lock_guard lock(mMutex);
    // The unit is found by object address, not by GUID. If it is not on the bus, no new generation
    // starts.
    if (std::erase_if(mNodes, [&](const Node& node) { return node.unit.get() == &unit; }) != 0)
        ++mGeneration;
}

void SimFireWireDevices::AddDevice(std::optional<uint32_t> vendorId, std::optional<uint64_t> guid)
{
    std::lock_guard lock(mMutex);
    mNodes.push_back({{mNextId++, vendorId, guid}, nullptr});
}

void SimFireWireDevices::SetBusGeneration(uint32_t generation)
{
    StoreUnderLock(mMutex, mGeneration, generation);
}

void SimFireWireDevices::SetCreateResult(IOReturn result)
{
    StoreUnderLock(mMutex, mCreateResult, result);
}

void SimFireWireDevices::SetOpenResult(IOReturn result)
{
    StoreUnderLock(mMutex, mOpenResult, result);
}

size_t SimFireWireDevices::InterfacesMade() const
{
    return LoadUnderLock(mMutex, mInterfacesMade);
}

uint32_t SimFireWireDevices::BusGeneration() const
{
    return LoadUnderLock(mMutex, mGeneration);
}

} // namespace platform::sim
