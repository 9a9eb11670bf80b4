// The thread that runs PipeWire's jobs: a job that never ends must not hold its caller, and a job whose
// caller gave up before it began must not run later (a late write of the graph rate would undo what the
// caller did next).
#include "platform/linux/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace lb = platform::linux_backend;

namespace {

// Long enough never to end a wait in these tests: every wait that uses it ends on its job's end.
constexpr int kNoBound = 3'600'000;

TEST(WorkerThread, AJobRunsOnTheWorkersThreadAndItsResultComesBack)
{
    lb::WorkerThread worker;
    const std::thread::id caller = std::this_thread::get_id();
    const std::optional<bool> elsewhere =
        worker.Call<bool>([caller] { return std::this_thread::get_id() != caller; }, kNoBound);
    EXPECT_EQ(elsewhere, std::optional<bool>(true));
}

TEST(WorkerThread, CallersOfAStuckWorkerGiveUpAndTheirJobsNeverRun)
{
    lb::WorkerThread worker;
    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Given from a thread of its own, whose wait ends when the job does.
    std::thread stuckCaller([&] {
        EXPECT_TRUE(worker.Run(
            [&begun, released] {
                begun.set_value();
                released.wait();
            },
            kNoBound));
    });
    begun.get_future().wait();

    auto ran = std::make_shared<std::atomic<int>>(0);
    EXPECT_FALSE(worker.Run([ran] { ++*ran; }, 0)) << "a stuck job holds no caller";
    EXPECT_EQ(worker.Call<int>([ran] { return ++*ran; }, 0), std::nullopt);

    release.set_value();
    stuckCaller.join();
    EXPECT_EQ(worker.Call<int>([ran] { return *ran + 100; }, kNoBound), std::optional<int>(100))
        << "the jobs given up on never ran, and the worker goes on";
}

// A caller whose bound ends while its job runs is told the job did not run: the job is under way, not
// done, and the caller must not take its results. The job cannot end before its caller has the answer;
// a bound too short for the worker to take the job at all proves nothing, so it doubles until the job
// was taken before the caller's wait ended.
TEST(WorkerThread, ACallerWhoseBoundEndsWhileItsJobRunsIsToldItHasNotRun)
{
    bool taken = false;
    for (int boundMs = 1; !taken; boundMs *= 2) {
        ASSERT_LT(boundMs, kNoBound) << "the worker never took a job";
        std::promise<void> answered;
        std::shared_future<void> callerAnswered = answered.get_future().share();
        std::atomic<bool> began{false};
        {
            lb::WorkerThread worker;
            const bool ran = worker.Run(
                [&began, callerAnswered] {
                    began = true;
                    callerAnswered.wait();
                },
                boundMs);
            answered.set_value();
            EXPECT_FALSE(ran) << "within " << boundMs << " ms";
        }
        // The worker is gone, so a job taken has ended; one left untaken never runs.
        taken = began;
    }
}

} // namespace
