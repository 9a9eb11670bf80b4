// Simulated audio devices: a device list with scriptable faults and listeners called on a notification thread,
// one thread that every SimAudio of the process shares.
#pragma once
#include "platform/AudioDevices.h"
#include "platform/AudioListeners.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::sim {

class SimAudio final : public AudioDevices {
public:
    struct DeviceSpec {
        std::string name;
        std::string uid;
        double rate = 44100.0;
        std::vector<double> rates;   // the nominal rates it accepts; empty: any positive rate
        uint32_t running = 0;
    };

    // Decides a rate set on a device before it is stored (the world passes it on to the unit).
    using RateHandler = std::function<AudioStatus(double hz)>;

    SimAudio();
    ~SimAudio() override;
    SimAudio(const SimAudio&) = delete;
    SimAudio& operator=(const SimAudio&) = delete;

    // Adds or removes a device; the device list's listeners are told. Ids are never reused.
    AudioDeviceID AddDevice(const DeviceSpec& spec);
    void RemoveDevice(AudioDeviceID device);
    // Puts a new device in the old one's place in one change of the list, as a device that goes and
    // comes back between two looks at the list; returns the new id (the old one when it is unknown).
    AudioDeviceID ReplaceDevice(AudioDeviceID old, const DeviceSpec& spec);
    // Changes as they come from outside; the property's listeners are told.
    void ChangeRate(AudioDeviceID device, double hz);
    void ChangeRunning(AudioDeviceID device, uint32_t running);
    void SetRateHandler(AudioDeviceID device, RateHandler handler);
    // Where the device's nominal rate is read from when it follows something else (a unit's clock);
    // called without the devices locked.
    void SetRateSource(AudioDeviceID device, std::function<double()> source);

    // Faults; kAudioStatusOK clears them.
    void FailDeviceList(AudioStatus status);
    void FailName(AudioDeviceID device, AudioStatus status);
    void FailAddListener(AudioDeviceID device, AudioPropertyCode property, AudioStatus status);
    void FailSetRate(AudioDeviceID device, AudioStatus status);

    // Every SetNominalSampleRate asked for, in order.
    std::vector<std::pair<AudioDeviceID, double>> SetRateRequests() const;
    size_t DeviceListenerCount() const;
    size_t HardwareListenerCount() const;

    // Waits until every change told so far has reached its listeners. Returns at once on the
    // notification thread.
    void Flush();
    bool OnNotificationThread() const;

    AudioStatus GetDeviceList(std::vector<AudioDeviceID>* devices) override;
    AudioStatus GetName(AudioDeviceID device, std::string* name) override;
    AudioStatus GetUID(AudioDeviceID device, std::string* uid) override;
    AudioStatus GetNominalSampleRate(AudioDeviceID device, double* hz) override;
    AudioStatus SetNominalSampleRate(AudioDeviceID device, double hz) override;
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
    struct Device {
        DeviceSpec spec;
        RateHandler rateHandler;
        std::function<double()> rateSource;
        AudioStatus nameFault = kAudioStatusOK;
        AudioStatus setRateFault = kAudioStatusOK;
        std::map<AudioPropertyCode, AudioStatus> addListenerFaults;
    };

    void Tell(AudioDeviceID device, AudioPropertyCode property);   // mMutex held
    // On the notification thread: calls the listeners of every change told so far.
    void Dispatch();
    friend class NotificationThread;
    AudioStatus AddListener(const AudioListener& listener);
    AudioStatus RemoveListener(const AudioListener& listener);
    Device* Find(AudioDeviceID device);   // mMutex held
    // Under the lock: `edit` changes the device when it is listed; `read` answers for it, else
    // kAudioErrorNoSuchDevice.
    template <typename Edit>
    void EditDevice(AudioDeviceID device, Edit edit);
    template <typename Read>
    AudioStatus ReadDevice(AudioDeviceID device, Read read);

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<AudioDeviceID> mOrder;
    std::map<AudioDeviceID, Device> mDevices;
    AudioDeviceID mNextID = 0x100;
    AudioStatus mDeviceListFault = kAudioStatusOK;
    AudioListenerList mListeners;
    std::vector<std::pair<AudioDeviceID, double>> mSetRateRequests;
    std::deque<AudioChange> mChanges;
    bool mDispatching = false;
    bool mScheduled = false;   // the notification thread has this audio to dispatch
    bool mStopping = false;
};

} // namespace platform::sim
