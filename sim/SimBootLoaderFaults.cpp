// The simulated boot loader's faults, quirks and timing, which tests set to reach the updater's rare paths.
#include "sim/SimBootLoader.h"

#include "sim/UnderLock.h"

#include <mutex>
#include <utility>

namespace platform::sim {

void SimBootLoader::SetTraceEnabled(bool enabled)
{
    StoreUnderLock(mMutex, mTraceEnabled, enabled);
}

void SimBootLoader::SetFault(std::function<IOReturn(const SimBootTransfer&)> fault)
{
    // Read and Write call the hook under this same mutex, so it cannot be swapped in the middle of
    // a transfer.
    StoreUnderLock(mMutex, mFault, std::move(fault));
}

void SimBootLoader::SetModelId(uint32_t modelId)
{
    StoreUnderLock(mMutex, mModelId, modelId);
}

void SimBootLoader::SetMaxBlockSizes(std::vector<uint32_t> sizes)
{
    std::lock_guard lock(mMutex);
    // An empty list leaves the old sizes in place, because kCmdBeginUpdate indexes up to size() -
    // 1 and needs at least one entry.
    if (!sizes.empty())
        mMaxBlockSizes = std::move(sizes);
    // The next accepted start request gets the first size again, even when the list was kept.
    mBeginCount = 0;
}

void SimBootLoader::SetResponseLatencyUs(uint8_t command, uint64_t us)
{
    // Answer reads the latency when it builds a response, so one already pending keeps its time.
    StoreUnderLockAt(mMutex, mLatencyUs, command, us);
}

void SimBootLoader::SetResetUnavailableUs(uint64_t us)
{
    // Used from the next Restart on; an outage already running keeps its end.
    StoreUnderLock(mMutex, mResetUs, us);
}

void SimBootLoader::SetHaltFails(bool fails)
{
    StoreUnderLock(mMutex, mHaltFails, fails);
}

void SimBootLoader::SetStartFails(bool fails)
{
    StoreUnderLock(mMutex, mStartFails, fails);
}

void SimBootLoader::SetSilent(uint8_t command, bool silent)
{
    StoreUnderLockAt(mMutex, mSilent, command, silent);
}

void SimBootLoader::SetStaleEcho(uint8_t command, bool stale)
{
    StoreUnderLockAt(mMutex, mStaleEcho, command, stale);
}

void SimBootLoader::SetMisnumberedBlock(std::optional<uint32_t> block)
{
    StoreUnderLock(mMutex, mMisnumberedBlock, block);
}

void SimBootLoader::SetRejectImage(bool reject)
{
    StoreUnderLock(mMutex, mRejectImage, reject);
}

} // namespace platform::sim
