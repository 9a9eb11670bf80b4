/*
 * Reads the time through one atomic function pointer, so a source can be swapped while other
 * threads ask. UtcStamp works only on the seconds it is given.
 */
#include "platform/WallClock.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {
std::atomic<WallClockSource> g_WallClock{&SystemWallClockSeconds};
}

int64_t SystemWallClockSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

int64_t WallClockSeconds()
{
    return g_WallClock.load()();
}

WallClockSource SetWallClockSource(WallClockSource source)
{
    // Null is replaced before the exchange, so WallClockSeconds can call what it loads unchecked.
    return g_WallClock.exchange(source ? source : &SystemWallClockSeconds);
}

std::string UtcStamp(int64_t seconds)
{
    const time_t time = static_cast<time_t>(seconds);
    tm utc{};
    char text[32] = "";
    if (::gmtime_r(&time, &utc))
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

} // namespace platform
