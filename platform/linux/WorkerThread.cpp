/*
 * Passes jobs from waiting callers to a single thread. Run queues a job and waits on mEnded until
 * it has ended or the time is up; Serve takes jobs from the front and runs them with mMutex
 * released.
 */
#include "platform/linux/WorkerThread.h"

#include <chrono>

namespace platform::linux_backend {

// Shared by the caller, the queue and the thread, so it outlives a caller that gave up. Its state
// changes under mMutex.
struct WorkerThread::Job {
    enum class State { Queued, Running, Ended, Abandoned };
    std::function<void()> work;
    State state = State::Queued;
};

WorkerThread::WorkerThread() : mThread([this] { Serve(); }) {}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        for (const std::shared_ptr<Job>& job : mQueue)
            job->state = Job::State::Abandoned;
        mQueue.clear();
    }
    mQueued.notify_all();
    mThread.join();
}

bool WorkerThread::Run(std::function<void()> job, int boundMs)
{
    auto queued = std::make_shared<Job>();
    queued->work = std::move(job);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    std::unique_lock lock(mMutex);
    if (mStopping)
        return false;
    mQueue.push_back(queued);
    mQueued.notify_all();
    if (mEnded.wait_until(lock, deadline, [&] { return queued->state == Job::State::Ended; }))
        return true;
    // The job stays in the queue, and Serve drops it on reaching it.
    if (queued->state == Job::State::Queued)
        queued->state = Job::State::Abandoned;
    return false;
}

void WorkerThread::Serve()
{
    std::unique_lock lock(mMutex);
    for (;;) {
        mQueued.wait(lock, [&] { return mStopping || !mQueue.empty(); });
        if (mStopping)
            return;
        const std::shared_ptr<Job> job = mQueue.front();
        mQueue.pop_front();
        if (job->state == Job::State::Abandoned)
            continue;
        job->state = Job::State::Running;
        // Unlocked so that callers can queue jobs and time out meanwhile.
        lock.unlock();
        job->work();
        job->work = nullptr;   // what it holds goes on this thread, not on a caller's
        lock.lock();
        job->state = Job::State::Ended;
        mEnded.notify_all();
    }
}

} // namespace platform::linux_backend
