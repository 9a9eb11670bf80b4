// The simulated FireWire bus: holds units by node id and serves the FireWireAudio calls to them.
// A connection is to the unit of the GUID asked for, wherever it sits.
#pragma once
#include "platform/FireWireAudio.h"
#include "sim/SimUnit.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::sim {

class SimBus final : public FireWireAudio {
public:
    SimBus() = default;
    ~SimBus() override = default;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Puts a unit on the bus at its node id, replacing whatever was there. Each change of the bus
    // (plug, unplug) starts a new generation.
    void Plug(std::shared_ptr<SimUnit> unit);
    std::shared_ptr<SimUnit> Plug(const SimUnit::Config& config);
    // Takes the unit off the bus; its open connections then answer kIOReturnDeviceRemoved.
    void Unplug(const SimUnit& unit);
    void UnplugAll();

    std::shared_ptr<SimUnit> UnitAtNode(uint32_t nodeId) const;
    std::shared_ptr<SimUnit> UnitWithGuid(uint64_t guid) const;
    std::vector<std::shared_ptr<SimUnit>> Units() const;   // in order of node id
    uint32_t Generation() const;
    size_t OpenConnections() const;

    // Opens of `nodeId` answer `result` for the next `count` calls (SimUnit::kAlways: every one).
    void ScriptOpen(uint32_t nodeId, IOReturn result, int count = 1);

    // FireWireAudio
    IOReturn Open(uint64_t guid, uint32_t nodeId, FWAConnectionRef* connection) override;
    IOReturn Close(FWAConnectionRef connection) override;
    IOReturn ReadQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t* value) override;
    IOReturn WriteQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t value) override;
    IOReturn WriteBlock(FWAConnectionRef connection, const FWAddress& address, uint32_t length,
                        const uint8_t* data) override;
    IOReturn ExecuteAVC(FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                        uint8_t* response, uint32_t* responseLength) override;

private:
    struct Connection {
        uint32_t nodeId = 0;
        uint64_t guid = 0;
    };
    struct OpenScript {
        IOReturn result;
        int remaining;
    };

    // The unit behind a connection, or null with *result set (unknown reference, unit gone).
    std::shared_ptr<SimUnit> Resolve(FWAConnectionRef connection, IOReturn* result) const;

    mutable std::mutex mMutex;
    std::map<uint32_t, std::shared_ptr<SimUnit>> mUnits;
    std::map<FWAConnectionRef, Connection> mConnections;
    std::map<uint32_t, OpenScript> mOpenScripts;
    FWAConnectionRef mNextConnection = 1;
    uint32_t mGeneration = 1;
};

// The process's simulated bus, the default FireWireAudio backend. It starts empty: the simulated
// world puts the scenario's units on it.
SimBus& DefaultBus();

} // namespace platform::sim
