// Monotonic time and sleeping, installed process-wide so tests can run in virtual time.
#pragma once
#include "platform/ServiceSlot.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since an arbitrary start; never goes back.
    virtual uint64_t NowUs() const = 0;
    // Blocks the calling thread for about `us` microseconds (virtual clocks just advance).
    virtual void SleepUs(uint64_t us) = 0;

    uint64_t NowMs() const { return NowUs() / 1000; }
    void SleepMs(uint64_t ms) { SleepUs(ms * 1000); }
};

// Real time from CLOCK_MONOTONIC and nanosleep.
class RealClock final : public Clock {
public:
    uint64_t NowUs() const override;
    void SleepUs(uint64_t us) override;
};

// Time that moves only when someone sleeps or advances it. Thread-safe.
class VirtualClock final : public Clock {
public:
    uint64_t NowUs() const override { return mNowUs.load(); }
    void SleepUs(uint64_t us) override;
    void Advance(uint64_t us) { mNowUs += us; }

    // Total virtual time spent in SleepUs, and how many sleeps there were.
    uint64_t SleptUs() const { return mSleptUs.load(); }
    uint64_t Sleeps() const { return mSleeps.load(); }

private:
    std::atomic<uint64_t> mNowUs{1'000'000};
    std::atomic<uint64_t> mSleptUs{0};
    std::atomic<uint64_t> mSleeps{0};
};

// The process's clock: a RealClock unless one was installed. Not owned.
Clock& GetClock();
// Installs `clock` (nullptr restores the real clock); returns the previous one.
Clock* SetClock(Clock* clock);

// Installs a clock for the lifetime of a scope (tests).
using ScopedClock = ScopedService<Clock, SetClock>;

} // namespace platform
