#include "platform/FireWireDevice.h"

#include "platform/ServiceSlot.h"

namespace platform {

namespace {

ServiceSlot<FireWireDevices> g_FireWireDevices("FireWireDevices");

} // namespace

FireWireDevices& GetFireWireDevices()
{
    return g_FireWireDevices.Get();
}

FireWireDevices* SetFireWireDevices(FireWireDevices* devices)
{
    return g_FireWireDevices.Set(devices);
}

} // namespace platform
