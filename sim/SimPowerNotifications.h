// The simulated system's sleep and wake: messages are sent by hand, and every allowed sleep is recorded.
#pragma once
#include "platform/Power.h"

#include <mutex>
#include <vector>

namespace platform::sim {

class SimPowerNotifications final : public PowerNotifications {
public:
    int Register(PowerCallbackProc proc, void* refCon) override;
    void AllowPowerChange(intptr_t argument) override;

    // Calls the registered callback at once (tests call it on their main thread).
    void Send(PowerMessage message, intptr_t argument);
    std::vector<intptr_t> Allowed() const;

private:
    PowerCallbackSlot mCallback;
    mutable std::mutex mMutex;
    std::vector<intptr_t> mAllowed;
};

} // namespace platform::sim
