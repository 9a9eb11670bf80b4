/*
 * Hands each sent message to the registered callback and records the power changes that are
 * allowed.
 */
#include "sim/SimPowerNotifications.h"

namespace platform::sim {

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
    // Called without mMutex held, so the callback may itself call AllowPowerChange. With no
    // callback registered, the message is dropped.
    if (const PowerCallbackSlot::Callback callback = mCallback.Get(); callback.proc)
        callback.proc(callback.refCon, message, argument);
}

std::vector<intptr_t> SimPowerNotifications::Allowed() const
{
    std::lock_guard lock(mMutex);
    return mAllowed;
}

} // namespace platform::sim
