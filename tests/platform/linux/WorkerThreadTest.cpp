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

} // namespace
