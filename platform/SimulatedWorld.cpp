#include "platform/SimulatedWorld.h"

#include <cstdlib>

namespace platform {

std::string SimulationChosenBy(bool simulateSwitch)
{
    std::string chosenBy = simulateSwitch ? kSimulateArgument : "";
    // Quoted, so an empty value still shows.
    if (const char* value = std::getenv(kSimulationVariable))
        chosenBy += (chosenBy.empty() ? "" : " and ") + std::string(kSimulationVariable) + "=\"" + value + "\"";
    return chosenBy;
}

} // namespace platform
