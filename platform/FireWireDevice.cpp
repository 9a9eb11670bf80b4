/*
 * Decides whether a device belongs to a vendor, and keeps the process-wide device registry in one
 * slot.
 */
#include "platform/FireWireDevice.h"

#include "platform/ServiceSlot.h"
#include "protocol/Identity.h"

namespace platform {

namespace {

ServiceSlot<FireWireDevices> g_FireWireDevices("FireWireDevices");

} // namespace

bool MatchesVendor(const FireWireService& service, uint32_t vendorId)
{
    // A vendor id that is present settles the answer, even 0; the GUID is not consulted then.
    if (service.vendorId)
        return *service.vendorId == vendorId;
    return service.guid && UnitIdentity::IsUnitGuid(*service.guid, vendorId);
}

FireWireDevices& GetFireWireDevices()
{
    return g_FireWireDevices.Get();
}

FireWireDevices* SetFireWireDevices(FireWireDevices* devices)
{
    return g_FireWireDevices.Set(devices);
}

} // namespace platform
