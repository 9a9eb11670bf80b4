/*
 * Checks that time can be faked and posted work run by hand. A ScopedClock makes its clock the one
 * GetClock() returns until the scope ends, and a ManualPoster holds posted tasks until Pump() runs
 * them.
 */
#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

TEST(VirtualClock, SleepAdvancesTimeWithoutWaiting)
{
    VirtualClock clock;
    ScopedClock installed(clock);
    const uint64_t start = GetClock().NowUs();
    GetClock().SleepMs(40'000);
    EXPECT_EQ(GetClock().NowUs() - start, 40'000'000u);
    EXPECT_EQ(clock.Sleeps(), 1u);
    EXPECT_EQ(clock.SleptUs(), 40'000'000u);
}

TEST(VirtualClock, ScopeRestoresThePreviousClock)
{
    Clock* before = &GetClock();
    {
        VirtualClock clock;
        ScopedClock installed(clock);
        EXPECT_EQ(&GetClock(), &clock);
    }
    EXPECT_EQ(&GetClock(), before);
}

TEST(ManualPoster, RunsTasksPostedFromOtherThreadsInOrder)
{
    ManualPoster poster;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            poster.Post([&seen, i] { seen.push_back(i); });
    });
    // Joining first puts all three posts before the count, and Pump() then finds them in the order
    // 0, 1, 2.
    worker.join();
    EXPECT_EQ(poster.Pending(), 3u);
    EXPECT_EQ(poster.Pump(), 3u);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(ManualPoster, TasksPostedWhilePumpingRunInTheSamePump)
{
    ManualPoster poster;
    int runs = 0;
    poster.Post([&] {
        ++runs;
        poster.Post([&] { ++runs; });
    });
    // The outer task posts the inner one during this call, and both count.
    EXPECT_EQ(poster.Pump(), 2u);
    EXPECT_EQ(runs, 2);
}
