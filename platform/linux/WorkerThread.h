// A thread that runs jobs one at a time, in order, for callers that wait for each only a bounded time:
// a job that never ends holds its own thread, never its caller.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::linux_backend {

class WorkerThread {
public:
    WorkerThread();
    // Drops the jobs not begun and joins the thread, so the job under way must end.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the thread: true once it has run, false when it did not end within `boundMs`. A job
    // whose caller gave up before it began never runs; one already begun goes on to its end, so a job
    // owns everything it touches.
    bool Run(std::function<void()> job, int boundMs);

    // The job's result, or nothing when it did not end within `boundMs`.
    template <typename Result>
    std::optional<Result> Call(std::function<Result()> job, int boundMs)
    {
        auto result = std::make_shared<std::optional<Result>>();
        if (!Run([job = std::move(job), result] { *result = job(); }, boundMs))
            return std::nullopt;
        return std::move(*result);
    }

private:
    struct Job;
    void Serve();

    std::mutex mMutex;
    std::condition_variable mQueued;   // a job came, or the end
    std::condition_variable mEnded;    // a job ended
    std::deque<std::shared_ptr<Job>> mQueue;
    bool mStopping = false;
    std::thread mThread;   // last: starts once everything above is made
};

} // namespace platform::linux_backend
