// Delivery of callbacks on the main thread: the programs post into the wx event loop,
// tests into a queue they pump by hand.
#pragma once
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class MainThreadPoster {
public:
    virtual ~MainThreadPoster() = default;
    // Queues `task` to run later on the main thread; safe from any thread, never waits for it.
    virtual void Post(std::function<void()> task) = 0;
};

// A queue that runs its tasks when Pump is called (tests, and programs without an event loop).
class ManualPoster final : public MainThreadPoster {
public:
    void Post(std::function<void()> task) override;
    // Runs queued tasks, including ones they post, until none is left; returns how many ran.
    size_t Pump();
    size_t Pending() const;

private:
    mutable std::mutex mMutex;
    std::deque<std::function<void()>> mTasks;
};

// The process's poster: a ManualPoster unless the program installed its own. Not owned.
MainThreadPoster& GetMainThread();
MainThreadPoster* SetMainThread(MainThreadPoster* poster);

} // namespace platform
