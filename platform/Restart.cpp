#include "platform/Restart.h"

#include <cstdio>

namespace platform {

int SimRestart::Request()
{
    ++mRequests;
    std::fputs("Restart requested: the unit is simulated, so the computer is not restarted.\n", stderr);
    return 0;
}

namespace {

SimRestart g_SimRestart;
std::atomic<Restart*> g_Restart{nullptr};

} // namespace

Restart& GetRestart()
{
    Restart* installed = g_Restart.load();
    return installed ? *installed : g_SimRestart;
}

Restart* SetRestart(Restart* restart)
{
    return g_Restart.exchange(restart);
}

} // namespace platform
