/*
 * Counts a restart request, notes it on standard error and reports success.
 */
#include "sim/SimRestart.h"

#include <cstdio>

namespace platform::sim {

int SimRestart::Request()
{
    ++mRequests;
    std::fputs("Restart requested: the unit is simulated, so the computer is not restarted.\n", stderr);
    return 0;
}

} // namespace platform::sim
