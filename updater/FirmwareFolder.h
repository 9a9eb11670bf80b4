// Where the updater finds its firmware images: beside the executable, or in the installed share folder.
#pragma once
#include <string>

// "<executable folder>/firmware" when that folder exists (the build tree), else
// "<executable folder>/../share/corvane-control-deck/firmware" (an installed program). Empty when
// the executable's folder is unknown.
std::string FirmwareFolder();
// The same choice for a given executable folder.
std::string FirmwareFolderFor(const std::string& executableDir);
