/*
 * Holds the process-wide pointer to the installed power notifications, and a callback slot that
 * stores and copies its function and context under one lock, so a reader never pairs values from
 * two registrations.
 */
#include "platform/Power.h"

#include "platform/ServiceSlot.h"

namespace platform {

void PowerCallbackSlot::Set(PowerCallbackProc proc, void* refCon)
{
    std::lock_guard lock(mMutex);
    mCallback = {proc, refCon};
}

PowerCallbackSlot::Callback PowerCallbackSlot::Get() const
{
    std::lock_guard lock(mMutex);
    return mCallback;
}

namespace {

ServiceSlot<PowerNotifications> g_Power("PowerNotifications");

} // namespace

PowerNotifications& GetPowerNotifications()
{
    return g_Power.Get();
}

PowerNotifications* SetPowerNotifications(PowerNotifications* power)
{
    return g_Power.Set(power);
}

} // namespace platform
