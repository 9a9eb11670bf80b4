/*
 * Implements the real and virtual clocks and keeps the current one in an atomic pointer that is
 * never null.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

uint64_t RealClock::NowUs() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void RealClock::SleepUs(uint64_t us)
{
    timespec ts{static_cast<time_t>(us / 1'000'000u), static_cast<long>((us % 1'000'000u) * 1000u)};
    // nanosleep writes the time left back into ts, so after a signal the loop sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void VirtualClock::SleepUs(uint64_t us)
{
    mNowUs += us;
    mSleptUs += us;
    ++mSleeps;
}

namespace {
RealClock g_RealClock;
std::atomic<Clock*> g_Clock{&g_RealClock};
}

Clock& GetClock()
{
    return *g_Clock.load();
}

Clock* SetClock(Clock* clock)
{
    Clock* previous = g_Clock.exchange(clock ? clock : &g_RealClock);
    // The real clock is reported as nullptr, which SetClock turns back into the real clock.
    return previous == &g_RealClock ? nullptr : previous;
}

} // namespace platform
