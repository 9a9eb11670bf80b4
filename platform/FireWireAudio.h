// Access to a FireWire audio unit's address space and AV/C commands, by GUID; a process-wide backend.
#pragma once
#include "platform/IOReturn.h"
#include "platform/ServiceSlot.h"

#include <cstdint>

namespace platform {

// An open connection to one unit; 0 is none. Only the backend that made it knows what it means.
using FWAConnectionRef = uint64_t;
constexpr FWAConnectionRef kNoFWAConnection = 0;

// A unit's FireWire address. The node field is unused (the connection names the unit); only the
// low 16 bits of addressHi count.
struct FWAddress {
    uint16_t node = 0;
    uint16_t addressHi = 0;
    uint32_t addressLo = 0;
};

// Every call returns kIOReturnSuccess (0) or an IOReturn code. Implementations are thread-safe.
class FireWireAudio {
public:
    virtual ~FireWireAudio() = default;

    // Opens the unit whose GUID is `guid`; on success *connection is a usable reference to that unit
    // and no other, else it is untouched. `nodeId` is where the unit was last seen: a hint only, as
    // node ids are handed out anew at every bus reset.
    virtual IOReturn Open(uint64_t guid, uint32_t nodeId, FWAConnectionRef* connection) = 0;
    // Releases a connection; kNoFWAConnection is accepted and does nothing.
    virtual IOReturn Close(FWAConnectionRef connection) = 0;

    // Quadlets travel big-endian on the bus; `value` is the host-order number.
    // On failure *value is untouched.
    virtual IOReturn ReadQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t* value) = 0;
    virtual IOReturn WriteQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t value) = 0;
    // The bytes go to the unit unchanged, in order.
    virtual IOReturn WriteBlock(FWAConnectionRef connection, const FWAddress& address, uint32_t length,
                                const uint8_t* data) = 0;
    // Sends an AV/C command and stores the unit's response. *responseLength is the buffer's size on
    // entry and the number of response bytes stored on return; a longer response is cut to the buffer.
    virtual IOReturn ExecuteAVC(FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                                uint8_t* response, uint32_t* responseLength) = 0;
};

// The process's backend; asking before one is installed stops the program (platform/ServiceSlot.h). Not owned.
FireWireAudio& GetFireWireAudio();
// Installs `backend` (nullptr: none); returns the previously installed one or nullptr.
FireWireAudio* SetFireWireAudio(FireWireAudio* backend);

// Installs a backend for the lifetime of a scope (tests).
using ScopedFireWireAudio = ScopedService<FireWireAudio, SetFireWireAudio>;

} // namespace platform
