// The nodes behind the fake FireWire character device: what a node does with the requests that
// reach it, over the simulated unit and boot loader.
#pragma once
#include "platform/IOReturn.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::sim {
class SimBootLoader;
class SimUnit;
} // namespace platform::sim

namespace platform::linux_backend {

// Results are IOReturn codes, which the fake turns into the response codes the kernel reports.
class SimCdevTarget {
public:
    virtual ~SimCdevTarget() = default;
    // The node id the node has when it joins the bus; bus resets may renumber it.
    virtual uint32_t NodeId() const = 0;
    virtual uint64_t Guid() const = 0;
    // Quadlets as bus bytes (4 of them); blocks likewise.
    virtual IOReturn Read(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length) = 0;
    virtual IOReturn Write(uint32_t tcode, uint64_t offset, const uint8_t* data, uint32_t length) = 0;
    // An FCP command; the answer is what the node writes back to the sender's response register.
    virtual IOReturn Command(const uint8_t* command, uint32_t length, std::vector<uint8_t>& answer) = 0;
};

std::shared_ptr<SimCdevTarget> MakeUnitTarget(std::shared_ptr<sim::SimUnit> unit);
std::shared_ptr<SimCdevTarget> MakeBootLoaderTarget(std::shared_ptr<sim::SimBootLoader> loader, uint32_t nodeId);

} // namespace platform::linux_backend
