// How a program is told to run on the simulated world instead of Linux's own services.
#pragma once

namespace platform {

// The command-line switch, without its dashes (wx's parser adds them), and as a program's argument.
constexpr const char* kSimulateSwitch = "simulate";
constexpr const char* kSimulateArgument = "--simulate";
// Set, even empty, it chooses the simulated world too (and may name its scenario file).
constexpr const char* kSimulationVariable = "CORVANE_SIM";

// Whether the program runs on the simulated world: the switch was given or CORVANE_SIM is set.
bool ChoosesSimulation(bool simulateSwitch);

} // namespace platform
