// The listener list both audio-device backends keep: add once, remove and wait out a running call,
// and tell a change with the list's lock released around each call so a listener may add and remove.
#pragma once
#include "platform/AudioDevices.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace platform {

// A hardware listener has device 0.
struct AudioListener {
    AudioDeviceID device = 0;
    AudioPropertyCode property = 0;
    AudioHardwareListenerProc hardwareProc = nullptr;
    AudioDeviceListenerProc deviceProc = nullptr;
    void* clientData = nullptr;
    bool operator==(const AudioListener&) const = default;
};

struct AudioChange {
    AudioDeviceID device = 0;   // 0: the device list
    AudioPropertyCode property = 0;
};

// Not locked itself: every call is made with the owner's lock held, the one passed where it is released.
class AudioListenerList {
public:
    // Adding one already listed changes nothing.
    void Add(const AudioListener& listener);
    // kAudioErrorNoSuchListener when it is not listed. Unless `ownCall` (a removal from a listener's
    // own thread), waits on `callDone` until the listener is no longer running.
    AudioStatus Remove(std::unique_lock<std::mutex>& lock, std::condition_variable& callDone,
                       const AudioListener& listener, bool ownCall);
    // Calls the change's listeners; each is looked up again first, as an earlier call may have removed
    // it. `callDone` is notified after each call.
    void Tell(std::unique_lock<std::mutex>& lock, std::condition_variable& callDone, const AudioChange& change);

    size_t HardwareCount() const;
    size_t DeviceCount() const;

private:
    bool Listed(const AudioListener& listener) const;

    std::vector<AudioListener> mListeners;
    bool mCalling = false;
    AudioListener mInFlight;   // the listener being called while mCalling
};

} // namespace platform
