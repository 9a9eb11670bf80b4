/*
 * Checks the conversion of Unix seconds to compact UTC stamps and the swapping of the clock source
 * behind WallClockSeconds.
 */
#include "platform/WallClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Expected stamps from date(1): date -u -d @SECONDS +%Y%m%dT%H%M%SZ
TEST(WallClock, StampsAreUtcAndSortable)
{
    // The rows include the epoch, a leap day in a century year and a value beyond a signed 32-bit
    // integer.
    const struct {
        int64_t seconds;
        const char* stamp;
    } cases[] = {
        {0, "19700101T000000Z"},
        {951782400, "20000229T000000Z"},
        {1797547842, "20261217T225042Z"},
        {4102444799, "20991231T235959Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::UtcStamp(c.seconds), c.stamp) << c.seconds;
}

TEST(WallClock, ATestsSourceStandsInUntilTheRealOneIsPutBack)
{
    // The previous source is kept so that it can be put back for later tests.
    const platform::WallClockSource previous = platform::SetWallClockSource([] { return int64_t{951782400}; });
    EXPECT_EQ(platform::WallClockSeconds(), 951782400);
    platform::SetWallClockSource(previous);
    EXPECT_GT(platform::WallClockSeconds(), 1700000000);   // the system's clock again: after 2023
}

} // namespace
