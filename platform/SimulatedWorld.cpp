#include "platform/SimulatedWorld.h"

#include <cstdlib>

namespace platform {

bool ChoosesSimulation(bool simulateSwitch)
{
    return simulateSwitch || std::getenv(kSimulationVariable) != nullptr;
}

} // namespace platform
