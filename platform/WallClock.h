// The time of day, for names that say when something happened; tests put in a time of their own.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Seconds since 1970-01-01 00:00 UTC.
int64_t WallClockSeconds();
// Where WallClockSeconds comes from: the system's real-time clock, or a test's stand-in (nullptr puts
// the real one back). Returns the previous source.
using WallClockSource = int64_t (*)();
WallClockSource SetWallClockSource(WallClockSource source);
int64_t SystemWallClockSeconds();

// "20261217T225042Z": UTC, sortable, and free of characters a file name or a shell would trip on.
std::string UtcStamp(int64_t seconds);

} // namespace platform
