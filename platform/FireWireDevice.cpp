#include "platform/FireWireDevice.h"

#include "sim/SimWorld.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<FireWireDevices*> g_FireWireDevices{nullptr};

} // namespace

FireWireDevices& GetFireWireDevices()
{
    FireWireDevices* installed = g_FireWireDevices.load();
    return installed ? *installed : sim::SimWorld::Default().Devices();
}

FireWireDevices* SetFireWireDevices(FireWireDevices* devices)
{
    return g_FireWireDevices.exchange(devices);
}

} // namespace platform
