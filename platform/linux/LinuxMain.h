// The programs' entry: the real Linux services unless the simulated world is chosen, then the toolkit.
#pragma once
#include "platform/linux/LinuxServices.h"

namespace platform::linux_backend {

// Installs the program's services (unless --simulate or CORVANE_SIM chooses the simulated world),
// runs `entry` with the arguments less --simulate, and takes the services down after it returns.
int RunWithLinuxServices(LinuxProgram program, int argc, char** argv, int (*entry)(int& argc, char** argv));

} // namespace platform::linux_backend
