// Where the programs keep their files on Linux (XDG folders, resources beside the executable).
#pragma once
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/corvane-control-deck, else under $HOME/.config, else under the password database's home
// folder for the user; not created here. Empty when none gives one: then nothing is written there, and why
// is said once on standard error. Run as root, a folder that is not root's alone (a folder or link of
// another user's on the way to it) is passed over as if what named it were unset, said once.
std::string ConfigDir();
// $XDG_STATE_HOME/corvane-control-deck (default ~/.local/state/...); as ConfigDir.
std::string StateDir();
// $XDG_RUNTIME_DIR/corvane-control-deck, for what lasts only while the user is logged in; not created here.
// Empty when XDG_RUNTIME_DIR is unset or not absolute, or run as root, not root's alone (said once): there
// is no place of the session's then.
std::string RuntimeDir();
// `name` (which may hold folders) inside ConfigDir() or StateDir(); empty when that folder is.
std::string ConfigPath(const std::string& name);
std::string StatePath(const std::string& name);
// Folder of the running executable, from /proc/self/exe; empty when unknown.
std::string ExecutableDir();
// Creates `dir` and its parents (mode 0755 for new ones); true when it exists afterwards. False for "".
bool MakeDirs(const std::string& dir);
// For a folder in a place other programs of the session share ($XDG_RUNTIME_DIR): creates `folder` (not
// its parents) with mode 0700, or takes the other users' rights from one that exists. False when it is a
// link, not a folder, or another user's.
bool MakePrivateFolder(const std::string& folder);

// Where the home folder comes from when HOME does not give it: the password database, or a test's stand-in.
// Returns the previous lookup.
using HomeLookup = std::string (*)();
HomeLookup SetHomeLookup(HomeLookup lookup);
// The password database's home folder for the real user id; empty when there is no entry.
std::string PasswordDatabaseHome();

} // namespace platform
