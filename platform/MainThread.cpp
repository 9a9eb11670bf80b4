/*
 * Queues tasks under a mutex for a later Pump, and keeps an atomic pointer to the poster in use.
 */
#include "platform/MainThread.h"

#include <atomic>

namespace platform {

void ManualPoster::Post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTasks.push_back(std::move(task));
}

size_t ManualPoster::Pump()
{
    size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mTasks.empty())
                return ran;
            // Taken out under the lock but run after it is released, so a task may call Post
            // without deadlocking.
            task = std::move(mTasks.front());
            mTasks.pop_front();
        }
        task();
        ++ran;
    }
}

size_t ManualPoster::Pending() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTasks.size();
}

namespace {
ManualPoster g_DefaultPoster;
std::atomic<MainThreadPoster*> g_Poster{&g_DefaultPoster};
}

MainThreadPoster& GetMainThread()
{
    return *g_Poster.load();
}

MainThreadPoster* SetMainThread(MainThreadPoster* poster)
{
    // Null restores the default poster, so the pointer GetMainThread dereferences is never null.
    return g_Poster.exchange(poster ? poster : &g_DefaultPoster);
}

} // namespace platform
