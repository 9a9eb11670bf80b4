#include "platform/Power.h"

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

int SimPowerNotifications::Register(PowerCallbackProc proc, void* refCon)
{
    mCallback.Set(proc, refCon);
    return 0;
}

void SimPowerNotifications::AllowPowerChange(intptr_t argument)
{
    std::lock_guard lock(mMutex);
    mAllowed.push_back(argument);
}

void SimPowerNotifications::Send(PowerMessage message, intptr_t argument)
{
    if (const PowerCallbackSlot::Callback callback = mCallback.Get(); callback.proc)
        callback.proc(callback.refCon, message, argument);
}

std::vector<intptr_t> SimPowerNotifications::Allowed() const
{
    std::lock_guard lock(mMutex);
    return mAllowed;
}

namespace {

SimPowerNotifications g_SimPower;
std::atomic<PowerNotifications*> g_Power{nullptr};

} // namespace

PowerNotifications& GetPowerNotifications()
{
    PowerNotifications* installed = g_Power.load();
    return installed ? *installed : g_SimPower;
}

PowerNotifications* SetPowerNotifications(PowerNotifications* power)
{
    return g_Power.exchange(power);
}

} // namespace platform
