// The unit's device among the system's audio devices: its nominal sample rate and whether it is in use.
#pragma once
#include "platform/AudioDevices.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr size_t kAudioDeviceUIDSize = 256;

struct AudioDeviceRecord {
    platform::AudioDeviceID mDeviceID = 0;
    int32_t mRate = 0;                        // Hz, the nominal rate truncated toward zero
    uint32_t mRunning = 0;                    // non-zero while any process uses the device
    char mUID[kAudioDeviceUIDSize] = {};      // NUL-terminated ASCII
};

// The records are rebuilt and updated on the audio devices' notification thread and read on the
// main thread; every public operation is safe from either.
class AudioDriver {
public:
    // SetSampleRate results.
    static constexpr int kSetRateOK = 0;
    static constexpr int kSetRateFailed = 1;
    static constexpr int kSetRateUnsupported = 3;

    // Listens to the process's audio devices (platform::GetAudioDevices at construction).
    AudioDriver();
    // Returns only when no listener of this driver is running or will run.
    ~AudioDriver();
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    // Lets go of the rate SetSampleRate set on each device since the last Close.
    void Close();
    // Makes current the first device whose UID contains the GUID in decimal; false when none does.
    bool Open(uint64_t guid);
    // Hz; 0 without a current device.
    int GetSampleRate();
    // Sets every listed device; kSetRateOK, or the mapping of the first failure.
    int SetSampleRate(int hz);
    bool IsRunningSomewhere();
    void RescanDevices();

    // A consistent copy of the records and the current index, for diagnostics and tests.
    std::vector<AudioDeviceRecord> Devices() const;
    int32_t CurrentIndex() const;

    // Listener entry points; clientData is the implementation. Both return 0.
    static int HardwarePropertyListener(platform::AudioPropertyCode property, void* clientData);
    static int DevicePropertyListener(platform::AudioDeviceID device, uint32_t channel, bool isInput,
                                      platform::AudioPropertyCode property, void* clientData);

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};
