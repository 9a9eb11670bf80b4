/*
 * Keeps the process-wide pointer to the installed restart service and hands it out.
 */
#include "platform/Restart.h"

#include "platform/ServiceSlot.h"

namespace platform {

namespace {

ServiceSlot<Restart> g_Restart("Restart");

} // namespace

Restart& GetRestart()
{
    return g_Restart.Get();
}

Restart* SetRestart(Restart* restart)
{
    return g_Restart.Set(restart);
}

} // namespace platform
