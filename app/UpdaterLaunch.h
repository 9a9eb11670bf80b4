// The start of the firmware updater from the control panel's Hardware menu.
#pragma once
#include <string>

class CorvaneHAL;

// Starts the updater at `path` (absolute; no shell) and only once it runs closes the unit, which the
// updater takes over. A panel on the simulated world starts it there too (`simulated`). Returns 0, or the
// errno value of a failed start: then the unit stays open and the panel goes on.
int StartUpdater(const std::string& path, CorvaneHAL& hal, bool simulated = false);

// The error box's text for a start that failed with `error`.
std::string UpdaterStartFailedText(int error);
