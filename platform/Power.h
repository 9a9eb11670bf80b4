// System sleep and wake notifications for the control panel, and the answer that lets a sleep go ahead.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

enum class PowerMessage {
    CanSystemSleep,       // the system asks whether it may sleep
    SystemWillSleep,      // the system is about to sleep
    SystemHasPoweredOn,   // the system woke up
};

// `argument` identifies the sleep to allow; pass it back to AllowPowerChange.
using PowerCallbackProc = void (*)(void* refCon, PowerMessage message, intptr_t argument);

// The callback a backend was registered with; set and read from any thread.
class PowerCallbackSlot {
public:
    struct Callback {
        PowerCallbackProc proc = nullptr;
        void* refCon = nullptr;
    };
    void Set(PowerCallbackProc proc, void* refCon);
    Callback Get() const;

private:
    mutable std::mutex mMutex;
    Callback mCallback;
};

class PowerNotifications {
public:
    virtual ~PowerNotifications() = default;
    // The callback runs on the main thread. Returns 0, or an error number when nothing will arrive.
    virtual int Register(PowerCallbackProc proc, void* refCon) = 0;
    // Lets the sleep announced with `argument` go ahead.
    virtual void AllowPowerChange(intptr_t argument) = 0;
};

// The process's power notifications; asking before they are installed stops the program
// (platform/ServiceSlot.h). Not owned.
PowerNotifications& GetPowerNotifications();
// Installs `power` (nullptr: none); returns the previous one or nullptr.
PowerNotifications* SetPowerNotifications(PowerNotifications* power);

using ScopedPowerNotifications = ScopedService<PowerNotifications, SetPowerNotifications>;

} // namespace platform
