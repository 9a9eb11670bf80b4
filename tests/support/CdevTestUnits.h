// The simulated units the cdev transport tests talk to, and what they ask them.
#pragma once
#include "platform/FireWireAudio.h"
#include "sim/SimBus.h"
#include "sim/SimUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::linux_backend::cdev_test {

constexpr uint32_t kNodeA = 0xFFC1;
constexpr uint32_t kNodeB = 0xFFC2;
constexpr FWAddress kCoeff91{0, 0x0001, 91 * 4};

// A STATUS frame asking for coefficients 84 (the rate code, answered in byte 15) and 93, with
// 0xFFFFFFFF as the caller's values.
inline std::vector<uint8_t> StatusFrame()
{
    return {0x01, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, 0x02, 0, 0, 0, 84, 0xFF, 0xFF, 0xFF, 0xFF,
            0, 0, 0, 93, 0xFF, 0xFF, 0xFF, 0xFF};
}

// A unit that records what it sees and keeps no state on disk.
inline std::shared_ptr<sim::SimUnit> PlugTracedUnit(sim::SimBus& bus, uint32_t node, uint16_t serial, int rateCode)
{
    sim::SimUnit::Config config;
    config.trace = true;
    config.nodeId = node;
    config.serial = serial;
    config.rateCode = rateCode;
    config.persistent = false;
    return bus.Plug(config);
}

} // namespace platform::linux_backend::cdev_test
