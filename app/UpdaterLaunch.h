// The start of the firmware updater from the control panel's Hardware menu.
#pragma once
#include <string>

class CorvaneHAL;

// Starts the updater at `path` (absolute; no arguments, no shell) and only once it runs closes the unit,
// which the updater takes over. Returns 0, or the errno value of a failed start: then the unit stays
// open and the panel goes on.
int StartUpdater(const std::string& path, CorvaneHAL& hal);

// The error box's text for a start that failed with `error`.
std::string UpdaterStartFailedText(int error);
