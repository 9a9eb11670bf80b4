// Feeds arbitrary text to the simulated world's scenario reader: it must refuse or accept, never crash.
#include "sim/SimScenario.h"

#include "protocol/Registers.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

// What is accepted keeps within the limits the world relies on: no more units and devices than it
// holds, names the unit can hold whole, and never two units on one node.
bool WorldCanRun(const platform::sim::SimScenario& scenario)
{
    if (scenario.units.size() > platform::sim::kMaxScenarioUnits ||
        scenario.devices.size() > platform::sim::kMaxScenarioDevices)
        return false;
    platform::sim::SimNodeAssigner nodes;
    std::set<uint32_t> taken;
    for (const platform::sim::SimScenario::Unit& unit : scenario.units) {
        if (unit.name.size() > UnitRegisters::kNameChars || !taken.insert(nodes.Assign(unit.nodeId)).second)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::sim::SimScenario scenario;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (platform::sim::SimScenario::Parse(text, &scenario, &error) == 0) {
        if (!WorldCanRun(scenario))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
