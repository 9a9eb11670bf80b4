// Sleep and wake on Linux: logind's PrepareForSleep signal, with a delay inhibitor that holds a sleep
// back until the callback allows it. The bus is served on a thread of its own; the callback runs on
// the main thread.
#pragma once
#include "platform/Power.h"

#include <cstdint>
#include <mutex>
#include <thread>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GVariant GVariant;

namespace platform::linux_backend {

class LogindPower final : public PowerNotifications {
public:
    // Takes its own reference to `bus`; with a null bus nothing is registered.
    explicit LogindPower(GDBusConnection* bus);
    ~LogindPower() override;
    LogindPower(const LogindPower&) = delete;
    LogindPower& operator=(const LogindPower&) = delete;

    int Register(PowerCallbackProc proc, void* refCon) override;
    // Releases the inhibitor taken for that sleep, so logind goes on at once. An answer that comes after
    // the wake, or to an earlier sleep, changes nothing.
    void AllowPowerChange(intptr_t argument) override;

    // Whether a delay inhibitor is held now (tests).
    bool HoldsInhibitor() const;

    static constexpr int kNoBus = -1;

private:
    static void OnPrepareForSleep(GDBusConnection* bus, const char* sender, const char* path, const char* iface,
                                  const char* signal, GVariant* parameters, void* self);
    void Run();
    void StopLoop();   // from any thread
    void Subscribe();
    void TakeInhibitor();   // on the bus thread
    void Deliver(PowerMessage message, intptr_t argument);

    GDBusConnection* mBus = nullptr;
    GMainContext* mContext = nullptr;
    GMainLoop* mLoop = nullptr;
    unsigned mSubscription = 0;

    PowerCallbackSlot mCallback;
    mutable std::mutex mMutex;
    int mInhibitor = -1;
    intptr_t mSleepSerial = 0;   // moves on at every sleep and every wake
    std::thread mThread;
};

} // namespace platform::linux_backend
