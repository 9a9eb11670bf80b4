// System sleep and wake notifications for the control panel, and the answer that lets a sleep go ahead.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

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

// The simulated system: messages are sent by hand, and every allowed sleep is recorded.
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

// The process's power notifications: a SimPowerNotifications unless a backend was installed. Not owned.
PowerNotifications& GetPowerNotifications();
// Installs `power` (nullptr restores the simulation); returns the previous one (nullptr for it).
PowerNotifications* SetPowerNotifications(PowerNotifications* power);

} // namespace platform
