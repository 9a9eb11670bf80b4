// The unit's register transport over the kernel's FireWire character devices. A connection is the
// /dev/fw* of a unit, found by its GUID and kept open: the kernel keeps the file across bus resets,
// while node ids are numbered anew at every reset (with no uevent) and per controller.
#pragma once
#include "platform/FireWireAudio.h"
#include "platform/linux/CdevNode.h"
#include "platform/linux/SysCalls.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::linux_backend {

class CdevFireWireAudio final : public FireWireAudio {
public:
    using UnitLister = std::function<std::vector<CdevUnitNode>()>;
    // `units` lists the units' devices; no other device is ever opened. `log` receives a line
    // (ending in a newline) when a unit's device cannot be opened or several claim its GUID.
    CdevFireWireAudio(SysCalls& calls, UnitLister units, std::function<void(const std::string&)> log = {});
    ~CdevFireWireAudio() override;

    // Opens the device listed with `guid`, after checking that its configuration ROM holds that GUID;
    // `nodeId` only chooses between devices that claim the same GUID. kIOReturnNotPermitted when a
    // device that could be it may not be opened by the user and no other one is it; kIOReturnError
    // when none or several are.
    IOReturn Open(uint64_t guid, uint32_t nodeId, FWAConnectionRef* connection) override;
    IOReturn Close(FWAConnectionRef connection) override;
    IOReturn ReadQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t* value) override;
    IOReturn WriteQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t value) override;
    IOReturn WriteBlock(FWAConnectionRef connection, const FWAddress& address, uint32_t length,
                        const uint8_t* data) override;
    IOReturn ExecuteAVC(FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                        uint8_t* response, uint32_t* responseLength) override;

    size_t OpenConnections() const;

private:
    std::shared_ptr<CdevNode> Find(FWAConnectionRef connection) const;

    SysCalls& mCalls;
    UnitLister mUnits;
    std::function<void(const std::string&)> mLog;
    mutable std::mutex mMutex;
    std::map<FWAConnectionRef, std::shared_ptr<CdevNode>> mConnections;
    FWAConnectionRef mNextConnection = 1;
};

// The 48-bit offset of an address of the unit's space; only the low 16 bits of addressHi count.
uint64_t BusOffset(const FWAddress& address);

} // namespace platform::linux_backend
