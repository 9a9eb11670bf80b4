/*
 * The outermost Offer runs every load in its loop; an Offer made from within mLoad only sets
 * mWaiting, which that loop then picks up.
 */
#include "app/HandOverQueue.h"

#include <utility>

void HandOverQueue::Offer(const std::string& path)
{
    if (mStopped)
        return;
    mWaiting = path;
    if (mLoading)
        return;
    mLoading = true;
    while (mWaiting && !mStopped) {
        const std::string next = std::move(*mWaiting);
        mWaiting.reset();
        mLoad(next);
    }
    mLoading = false;
}

void HandOverQueue::Stop()
{
    mStopped = true;
    mWaiting.reset();
}
