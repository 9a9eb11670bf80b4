// Where the programs keep their files on Linux (XDG folders, resources beside the executable).
#pragma once
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/corvane-control-deck (default ~/.config/...); not created here.
std::string ConfigDir();
// $XDG_STATE_HOME/corvane-control-deck (default ~/.local/state/...); not created here.
std::string StateDir();
// Folder of the running executable, from /proc/self/exe; empty when unknown.
std::string ExecutableDir();
// Creates `dir` and its parents (mode 0755 for new ones); true when it exists afterwards.
bool MakeDirs(const std::string& dir);

} // namespace platform
