/*
 * Keeps the registered listeners and calls those a change concerns, with the owner's mutex free
 * during each call. Tell records the running call in mCalling and mInFlight, and Remove reads that
 * record to wait until the listener it erased has returned. Both hold the lock again when they
 * return.
 */
#include "platform/AudioListeners.h"

#include <algorithm>

namespace platform {

bool AudioListenerList::Listed(const AudioListener& listener) const
{
    return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

void AudioListenerList::Add(const AudioListener& listener)
{
    if (!Listed(listener))
        mListeners.push_back(listener);
}

AudioStatus AudioListenerList::Remove(std::unique_lock<std::mutex>& lock, std::condition_variable& callDone,
                                      const AudioListener& listener, bool ownCall)
{
    const auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    if (found == mListeners.end())
        return kAudioErrorNoSuchListener;
    // Erased before the wait, so Tell's Listed check skips the listener even where its copied
    // targets still contain it.
    mListeners.erase(found);
    // A listener removing itself from its own call must not wait for that call.
    if (!ownCall)
        callDone.wait(lock, [&] { return !(mCalling && mInFlight == listener); });
    return kAudioStatusOK;
}

void AudioListenerList::Tell(std::unique_lock<std::mutex>& lock, std::condition_variable& callDone,
                             const AudioChange& change)
{
    // The copy keeps the loop valid while callbacks change mListeners; a listener first added
    // during this round waits for the next change.
    const std::vector<AudioListener> targets = mListeners;
    for (const AudioListener& target : targets) {
        if (target.device != change.device || target.property != change.property || !Listed(target))
            continue;
        // Set before the unlock, so a Remove that takes the lock during the call knows whom to
        // wait for.
        mInFlight = target;
        mCalling = true;
        lock.unlock();
        if (target.hardwareProc)
            target.hardwareProc(change.property, target.clientData);
        else
            target.deviceProc(change.device, 0, false, change.property, target.clientData);
        lock.lock();
        mCalling = false;
        callDone.notify_all();
    }
}

size_t AudioListenerList::HardwareCount() const
{
    return static_cast<size_t>(
        std::count_if(mListeners.begin(), mListeners.end(), [](const AudioListener& l) { return l.hardwareProc; }));
}

size_t AudioListenerList::DeviceCount() const
{
    return static_cast<size_t>(
        std::count_if(mListeners.begin(), mListeners.end(), [](const AudioListener& l) { return l.deviceProc; }));
}

} // namespace platform
