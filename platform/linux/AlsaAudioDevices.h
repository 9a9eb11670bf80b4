// The audio devices on Linux: the ALSA cards whose sysfs parent is a FireWire unit. A card's rate is
// that of its open PCM (/proc/asound); a rate is set through PipeWire where PipeWire drives the card,
// by forcing PipeWire's graph rate until the rate is released or this object goes.
// The cards are polled on a thread of this object's own, at most once a second, and the listeners run
// there.
#pragma once
#include "platform/AudioDevices.h"
#include "platform/AudioListeners.h"
#include "platform/linux/PipeWireRate.h"
#include "platform/linux/PipeWireRateHold.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::linux_backend {

class AlsaAudioDevices final : public AudioDevices {
public:
    struct Roots {
        std::string sys = "/sys";
        std::string proc = "/proc";
    };

    // Looks at the cards once before returning, so the first list is complete. `pipewire` not owned.
    AlsaAudioDevices(Roots roots, PipeWireRate& pipewire);
    // Puts back a graph rate still forced.
    ~AlsaAudioDevices() override;
    AlsaAudioDevices(const AlsaAudioDevices&) = delete;
    AlsaAudioDevices& operator=(const AlsaAudioDevices&) = delete;

    // Has the poller look at the cards now and waits until it has told its listeners (tests).
    void PollNow();

    AudioStatus GetDeviceList(std::vector<AudioDeviceID>* devices) override;
    AudioStatus GetName(AudioDeviceID device, std::string* name) override;
    AudioStatus GetUID(AudioDeviceID device, std::string* uid) override;
    AudioStatus GetNominalSampleRate(AudioDeviceID device, double* hz) override;
    // Through PipeWire where it drives the card (its stream is PipeWire's, or PipeWire has the idle card
    // as a node). Elsewhere a running card keeps its rate (any other is refused as unsupported), and an
    // idle one takes the rate for its next stream.
    AudioStatus SetNominalSampleRate(AudioDeviceID device, double hz) override;
    // Lets go of the graph rate forced for the card; the last card to let go puts back the earlier value.
    void ReleaseNominalSampleRate(AudioDeviceID device) override;
    AudioStatus GetRunningSomewhere(AudioDeviceID device, uint32_t* running) override;
    AudioStatus AddHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                    void* clientData) override;
    AudioStatus RemoveHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                       void* clientData) override;
    AudioStatus AddDeviceListener(AudioDeviceID device, AudioPropertyCode property, AudioDeviceListenerProc proc,
                                  void* clientData) override;
    AudioStatus RemoveDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                     AudioDeviceListenerProc proc, void* clientData) override;

private:
    struct Card {
        AudioDeviceID id = 0;
        int number = 0;
        std::string name;
        std::string uid;
        bool running = false;
        double rate = 0.0;            // of the open stream, else the nominal rate last set or seen
        bool pipeWireOwned = false;   // the open stream belongs to the PipeWire daemon
    };

    std::vector<Card> Scan();   // mStateMutex not held
    void ReadStreams(Card& card) const;
    std::vector<AudioChange> Update(std::vector<Card> cards);
    void Tell(const std::vector<AudioChange>& changes);
    void Run();
    const Card* Find(AudioDeviceID device) const;   // mStateMutex held
    // Calls `read` with the device's card under the lock; kAudioErrorNoSuchDevice when it is not listed.
    template <typename Read>
    AudioStatus WithCard(AudioDeviceID device, Read read) const;
    AudioStatus AddListener(const AudioListener& listener);
    AudioStatus RemoveListener(const AudioListener& listener);

    Roots mRoots;
    PipeWireRate& mPipeWire;
    PipeWireRateHold mForcedRate{mPipeWire};

    mutable std::mutex mStateMutex;
    std::vector<Card> mCards;
    std::map<int, double> mNominal;   // by card number: the rate an idle card reports

    std::mutex mListenerMutex;
    std::condition_variable mCallDone;
    AudioListenerList mListeners;

    std::mutex mPollMutex;
    std::condition_variable mPollWake;
    std::condition_variable mPollDone;
    uint64_t mPollsAsked = 0;
    uint64_t mPollsDone = 0;
    bool mStopping = false;
    std::thread mThread;   // last: starts once everything above is made
};

} // namespace platform::linux_backend
