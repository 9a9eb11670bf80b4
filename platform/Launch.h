// Starts another of the system's programs: by absolute path, with an argv and no shell, so nothing in a
// name or the environment can change which program runs or what it is told.
#pragma once
#include <string>
#include <vector>
#include <sys/types.h>

namespace platform {

// Starts the program at `path` with `arguments` (after its own name) and does not wait for it. Returns 0
// once it runs, or the errno value of a failed start (EINVAL for a path that is not absolute, ENOENT,
// EACCES, ENOEXEC...). `pid`, when given, receives the new process's id.
int StartProgram(const std::string& path, const std::vector<std::string>& arguments = {}, pid_t* pid = nullptr);

} // namespace platform
