/*
 * Ends the process when an empty slot is asked for, so ServiceSlot::Get can return a reference and
 * has no null case.
 */
#include "platform/ServiceSlot.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void MissingService(const char* service)
{
    std::fprintf(stderr,
                 "%s asked for, but none is installed: the program's start-up (or the test) must install it first\n",
                 service);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
