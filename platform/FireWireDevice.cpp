#include "platform/FireWireDevice.h"

#include "platform/sim/SimBootLoader.h"

#include <atomic>

namespace platform {

namespace {

// Never destroyed: the downloader may still close its device at process exit.
FireWireDevices& SimulatedBus()
{
    static FireWireDevices& bus = *sim::SimFireWireDevices::WithDefaultUnit().release();
    return bus;
}

std::atomic<FireWireDevices*> g_FireWireDevices{nullptr};

} // namespace

FireWireDevices& GetFireWireDevices()
{
    FireWireDevices* installed = g_FireWireDevices.load();
    return installed ? *installed : SimulatedBus();
}

FireWireDevices* SetFireWireDevices(FireWireDevices* devices)
{
    return g_FireWireDevices.exchange(devices);
}

} // namespace platform
