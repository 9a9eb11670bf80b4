/*
 * Checks a pipe that carries caught signals from their handler to ordinary code: the handler
 * writes, ReadFd lets an event loop wait, and TakeSignals empties the pipe and returns the signal
 * numbers in order. Signal dispositions belong to the whole process, so the tests also check that
 * the former ones come back when the pipe is destroyed. The last test covers signals that were
 * already ignored when the pipe was set up.
 */
#include "platform/SignalPipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>

namespace {

// The zero timeout makes poll return at once, so this asks only whether data is waiting now, and
// it takes nothing out of the pipe.
bool Readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

// Atomic because it is changed inside a signal handler.
std::atomic<int> g_UserHandlerCalls{0};

void CountingHandler(int)
{
    ++g_UserHandlerCalls;
}

} // namespace

TEST(SignalPipe, HandsOnSignalsInTheOrderTheyCameFromAnyThread)
{
    platform::SignalPipe pipe{SIGINT, SIGTERM, SIGHUP};
    ASSERT_TRUE(pipe.Installed());
    EXPECT_FALSE(Readable(pipe.ReadFd()));

    ASSERT_EQ(raise(SIGHUP), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    // raise in a thread returns after that thread has run the handler, and the join puts this
    // SIGTERM before the next SIGHUP, so the expected order is fixed.
    std::thread([] { raise(SIGTERM); }).join();
    ASSERT_EQ(raise(SIGHUP), 0);

    EXPECT_TRUE(Readable(pipe.ReadFd())) << "an event loop watching the pipe wakes";
    EXPECT_EQ(pipe.TakeSignals(), (std::vector<int>{SIGHUP, SIGINT, SIGTERM, SIGHUP}));
    EXPECT_FALSE(Readable(pipe.ReadFd()));
    EXPECT_TRUE(pipe.TakeSignals().empty());
}

TEST(SignalPipe, AFullPipeDropsTheSignalButNotTheInterruptedCodesErrno)
{
    platform::SignalPipe pipe{SIGTERM};
    ASSERT_TRUE(pipe.Installed());
    // The kernel may round the size up, so the loop uses the capacity it returns. Each signal
    // takes one byte, so that many raises fill the pipe exactly.
    const int capacity = fcntl(pipe.ReadFd(), F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    for (int i = 0; i < capacity; ++i)
        ASSERT_EQ(raise(SIGTERM), 0);

    // EDOM is a marker that a failing pipe write would not set itself. The write must also not
    // block, or the next raise would never return.
    errno = EDOM;
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(errno, EDOM) << "the handler's failed write must not show";
    EXPECT_EQ(pipe.TakeSignals().size(), static_cast<size_t>(capacity));
}

TEST(SignalPipe, GivesBackTheFormerDispositionsWhenItGoes)
{
    // A handler of the test's own goes in first, so that there is a former disposition to
    // recognise afterwards.
    struct sigaction counting {};
    counting.sa_handler = &CountingHandler;
    sigemptyset(&counting.sa_mask);
    struct sigaction original {};
    ASSERT_EQ(sigaction(SIGUSR1, &counting, &original), 0);
    g_UserHandlerCalls = 0;
    {
        platform::SignalPipe pipe{SIGUSR1};
        ASSERT_EQ(raise(SIGUSR1), 0);
        EXPECT_EQ(pipe.TakeSignals(), std::vector<int>{SIGUSR1});
        EXPECT_EQ(g_UserHandlerCalls, 0);
    }
    // The pipe is gone, so this signal reaches CountingHandler again and the count goes from 0 to
    // 1.
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_EQ(g_UserHandlerCalls, 1);
    sigaction(SIGUSR1, &original, nullptr);
}

TEST(SignalPipe, SaysSoWhenASignalCannotBeCaught)
{
    // The system lets no program catch SIGKILL, so installing has to fail.
    platform::SignalPipe pipe{SIGKILL};
    EXPECT_FALSE(pipe.Installed());
}

TEST(SignalPipe, AQuitSignalFoundIgnoredStaysIgnoredButTerminateIsAlwaysCaught)
{
    // An ignored SIGHUP or SIGINT is left out of the caught list, while an ignored SIGTERM is
    // still caught, as the last row shows.
    const struct {
        const char* name;
        std::vector<int> ignored;  // as the program was started
        std::vector<int> caught;   // of SIGHUP, SIGINT, SIGTERM raised in this order
    } cases[] = {
        {"none ignored", {}, {SIGHUP, SIGINT, SIGTERM}},
        {"nohup", {SIGHUP}, {SIGINT, SIGTERM}},
        {"background job", {SIGINT}, {SIGHUP, SIGTERM}},
        {"both", {SIGHUP, SIGINT}, {SIGTERM}},
        {"terminate ignored", {SIGTERM}, {SIGHUP, SIGINT, SIGTERM}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction original[3] {};
        const int quit[] = {SIGHUP, SIGINT, SIGTERM};
        for (int i = 0; i < 3; ++i) {
            struct sigaction start {};
            start.sa_handler = std::find(c.ignored.begin(), c.ignored.end(), quit[i]) != c.ignored.end() ? SIG_IGN
                                                                                                            : SIG_DFL;
            sigemptyset(&start.sa_mask);
            ASSERT_EQ(sigaction(quit[i], &start, &original[i]), 0);
        }
        {
            platform::SignalPipe pipe(platform::kQuitSignals, platform::kQuitSignalsUnlessIgnored);
            ASSERT_TRUE(pipe.Installed());
            for (const int signal : quit) {
                const bool caught = std::find(c.caught.begin(), c.caught.end(), signal) != c.caught.end();
                EXPECT_EQ(pipe.Catches(signal), caught) << strsignal(signal);
                // One neither caught nor ignored would end the test here.
                ASSERT_EQ(raise(signal), 0);
            }
            EXPECT_EQ(pipe.TakeSignals(), c.caught);
        }
        for (int i = 0; i < 3; ++i) {
            struct sigaction after {};
            // One call both restores the test runner's disposition and reports in after what the
            // pipe had left behind.
            ASSERT_EQ(sigaction(quit[i], &original[i], &after), 0);
            const bool ignored = std::find(c.ignored.begin(), c.ignored.end(), quit[i]) != c.ignored.end();
            EXPECT_EQ(after.sa_handler, ignored ? SIG_IGN : SIG_DFL) << "given back: " << strsignal(quit[i]);
        }
    }
}
