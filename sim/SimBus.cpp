/*
 * Maps node ids to plugged units, and connection references to the node and GUID they were opened
 * for. Open finds a unit and hands out a reference; each transfer then goes through Resolve, which
 * looks the unit up again, so a connection stops working when its unit leaves its node. One mutex
 * guards the maps, the open scripts and the generation count, and it is released before a unit's
 * own Open or transfer runs.
 */
#include "sim/SimBus.h"

#include <algorithm>

namespace platform::sim {

void SimBus::Plug(std::shared_ptr<SimUnit> unit)
{
    if (!unit)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    // A unit that is already plugged is removed from its old node first, so plugging it again
    // moves it instead of listing it twice.
    std::erase_if(mUnits, [&](const auto& entry) { return entry.second == unit; });
    // Another unit at this node is replaced. NodeId is still read from a valid pointer, as the
    // move happens only in the assignment itself.
    mUnits[unit->NodeId()] = std::move(unit);
    ++mGeneration;
}

std::shared_ptr<SimUnit> SimBus::Plug(const SimUnit::Config& config)
{
    auto unit = std::make_shared<SimUnit>(config);
    Plug(unit);
    return unit;
}

// Matches the object, not its GUID, and raises the generation only if it was plugged. Its
// connections stay listed until Close.
void SimBus::Unplug(const SimUnit& unit)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mUnits.begin(); it != mUnits.end(); ++it) {
        if (it->second.get() == &unit) {
            // The map may have held the last owner, so neither the iterator nor the unit is
            // touched after this.
            mUnits.erase(it);
            ++mGeneration;
            return;
        }
    }
}

void SimBus::UnplugAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mUnits.clear();
    ++mGeneration;
}

// The returned pointer keeps the unit alive even if it is unplugged meanwhile.
std::shared_ptr<SimUnit> SimBus::UnitAtNode(uint32_t nodeId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mUnits.find(nodeId);
    return it == mUnits.end() ? nullptr : it->second;
}

std::shared_ptr<SimUnit> SimBus::UnitWithGuid(uint64_t guid) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [node, unit] : mUnits)
        if (unit->Guid() == guid)
            return unit;
    return nullptr;
}

std::vector<std::shared_ptr<SimUnit>> SimBus::Units() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::shared_ptr<SimUnit>> units;
    for (const auto& [node, unit] : mUnits)
        units.push_back(unit);
    return units;
}

uint32_t SimBus::Generation() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mGeneration;
}

size_t SimBus::OpenConnections() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnections.size();
}

// A positive count affects that many opens, a negative one lasts until replaced, and 0 switches
// the script off.
void SimBus::ScriptOpen(uint32_t nodeId, IOReturn result, int count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOpenScripts[nodeId] = OpenScript{result, count};
}

IOReturn SimBus::Open(uint64_t guid, uint32_t nodeId, FWAConnectionRef* connection)
{
    if (!connection)
        return kIOReturnError;
    std::shared_ptr<SimUnit> unit;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto script = mOpenScripts.find(nodeId);
        // Scripts go by the node id asked for, before any unit is looked up. With a count of 2,
        // two opens return the scripted result and the third proceeds.
        if (script != mOpenScripts.end() && script->second.remaining != 0) {
            if (script->second.remaining > 0)
                --script->second.remaining;
            return script->second.result;
        }
        // The node id is a hint: another unit may sit there now, and the one asked for elsewhere.
        auto it = mUnits.find(nodeId);
        if (it == mUnits.end() || it->second->Guid() != guid)
            it = std::find_if(mUnits.begin(), mUnits.end(), [&](const auto& entry) { return entry.second->Guid() == guid; });
        if (it == mUnits.end())
            return kIOReturnError;
        // The connection must record where the unit really is, because Resolve looks there.
        nodeId = it->first;
        unit = it->second;
    }
    // The unit may refuse (a script, a restart); it is asked without the bus locked.
    const IOReturn result = unit->Open();
    if (result != kIOReturnSuccess)
        return result;
    // The unit may have been unplugged while the bus was unlocked; the reference is still given
    // out, and its first transfer reports kIOReturnDeviceRemoved.
    std::lock_guard<std::mutex> lock(mMutex);
    const FWAConnectionRef ref = mNextConnection++;
    mConnections[ref] = Connection{nodeId, unit->Guid()};
    *connection = ref;
    return kIOReturnSuccess;
}

IOReturn SimBus::Close(FWAConnectionRef connection)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Closing an unknown reference removes nothing and succeeds as well.
    mConnections.erase(connection);
    return kIOReturnSuccess;
}

std::shared_ptr<SimUnit> SimBus::Resolve(FWAConnectionRef connection, IOReturn* result) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mConnections.find(connection);
    if (it == mConnections.end()) {
        *result = kIOReturnError;
        return nullptr;
    }
    auto unit = mUnits.find(it->second.nodeId);
    // Node and GUID must both match. A unit moved to another node has to be opened again, while
    // one plugged back at the same node is reachable through its old reference.
    if (unit == mUnits.end() || unit->second->Guid() != it->second.guid) {
        *result = kIOReturnDeviceRemoved;
        return nullptr;
    }
    return unit->second;
}

IOReturn SimBus::ReadQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t* value)
{
    IOReturn result = kIOReturnSuccess;
    // The result is used only when no unit comes back; otherwise the unit's own answer is
    // returned.
    auto unit = Resolve(connection, &result);
    return unit ? unit->ReadQuadlet(address.addressHi, address.addressLo, value) : result;
}

IOReturn SimBus::WriteQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t value)
{
    IOReturn result = kIOReturnSuccess;
    auto unit = Resolve(connection, &result);
    return unit ? unit->WriteQuadlet(address.addressHi, address.addressLo, value) : result;
}

IOReturn SimBus::WriteBlock(FWAConnectionRef connection, const FWAddress& address, uint32_t length,
                            const uint8_t* data)
{
    IOReturn result = kIOReturnSuccess;
    auto unit = Resolve(connection, &result);
    return unit ? unit->WriteBlock(address.addressHi, address.addressLo, data, length) : result;
}

IOReturn SimBus::ExecuteAVC(FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                            uint8_t* response, uint32_t* responseLength)
{
    IOReturn result = kIOReturnSuccess;
    auto unit = Resolve(connection, &result);
    return unit ? unit->ExecuteAVC(command, commandLength, response, responseLength) : result;
}

SimBus& DefaultBus()
{
    // Constructed at the first call, which the language makes safe when several threads arrive
    // together.
    static SimBus bus;
    return bus;
}

} // namespace platform::sim
