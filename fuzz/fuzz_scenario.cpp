// Feeds arbitrary text to the simulated world's scenario reader: it must refuse or accept, never crash.
#include "platform/sim/SimScenario.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::sim::SimScenario scenario;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (platform::sim::SimScenario::Parse(text, &scenario, &error) == 0) {
        // What is accepted keeps within the limits the world relies on.
        if (scenario.units.size() > platform::sim::kMaxScenarioUnits ||
            scenario.devices.size() > platform::sim::kMaxScenarioDevices)
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
