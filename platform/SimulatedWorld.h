// How a program is told to run on the simulated world instead of Linux's own services.
#pragma once
#include <string>

namespace platform {

// The command-line switch, without its dashes (wx's parser adds them), and as a program's argument.
constexpr const char* kSimulateSwitch = "simulate";
constexpr const char* kSimulateArgument = "--simulate";
// Set, even empty, it chooses the simulated world too (and may name its scenario file).
constexpr const char* kSimulationVariable = "CORVANE_SIM";

// What chooses the simulated world (the switch, or CORVANE_SIM set to anything), as a line names it:
// "--simulate", "CORVANE_SIM=\"<value>\"", or both joined by " and "; empty when nothing does.
std::string SimulationChosenBy(bool simulateSwitch);

} // namespace platform
