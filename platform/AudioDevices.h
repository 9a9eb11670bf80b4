// The system's audio devices as the audio driver link sees them: list, name, UID, nominal rate,
// running state and change listeners. Installed process-wide by the program's start-up.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using AudioDeviceID = uint32_t;
using AudioPropertyCode = uint32_t;
// 0 for success, else one of the error codes below.
using AudioStatus = int32_t;

constexpr uint32_t FourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// Properties, by their four-character codes.
constexpr AudioPropertyCode kAudioPropertyDevices = FourCharCode("dev#");   // of the system
constexpr AudioPropertyCode kAudioPropertyName = FourCharCode("name");
constexpr AudioPropertyCode kAudioPropertyNominalSampleRate = FourCharCode("nsrt");
constexpr AudioPropertyCode kAudioPropertyRunningSomewhere = FourCharCode("gone");
constexpr AudioPropertyCode kAudioPropertyUID = FourCharCode("uid ");

constexpr AudioStatus kAudioStatusOK = 0;
// The device does not support the format asked for (a nominal rate it cannot run at).
constexpr AudioStatus kAudioErrorUnsupportedFormat = static_cast<AudioStatus>(FourCharCode("!dat"));
constexpr AudioStatus kAudioErrorNoSuchDevice = static_cast<AudioStatus>(FourCharCode("nodv"));
constexpr AudioStatus kAudioErrorNoSuchListener = static_cast<AudioStatus>(FourCharCode("nolt"));
constexpr AudioStatus kAudioErrorNotAnswering = static_cast<AudioStatus>(FourCharCode("mute"));
constexpr AudioStatus kAudioErrorGeneral = static_cast<AudioStatus>(FourCharCode("fail"));

// Listeners are plain functions with client data; the pair identifies a listener for removal.
// They run on a notification thread of the backend's own, never the main thread and never inside a
// call of this interface, one at a time. Their return value is ignored.
using AudioHardwareListenerProc = int (*)(AudioPropertyCode property, void* clientData);
using AudioDeviceListenerProc = int (*)(AudioDeviceID device, uint32_t channel, bool isInput,
                                        AudioPropertyCode property, void* clientData);

class AudioDevices {
public:
    virtual ~AudioDevices() = default;

    // The devices in the system's order.
    virtual AudioStatus GetDeviceList(std::vector<AudioDeviceID>* devices) = 0;
    virtual AudioStatus GetName(AudioDeviceID device, std::string* name) = 0;
    virtual AudioStatus GetUID(AudioDeviceID device, std::string* uid) = 0;
    virtual AudioStatus GetNominalSampleRate(AudioDeviceID device, double* hz) = 0;
    virtual AudioStatus SetNominalSampleRate(AudioDeviceID device, double hz) = 0;
    // The caller no longer needs the rate it set on `device`: whatever setting beyond the device itself
    // it forced for that rate goes back. Nothing to do where a rate belongs to the device alone.
    virtual void ReleaseNominalSampleRate(AudioDeviceID /*device*/) {}
    // Non-zero while any process uses the device.
    virtual AudioStatus GetRunningSomewhere(AudioDeviceID device, uint32_t* running) = 0;

    // Adding the same listener twice gives one listener. Once a remove returns, the listener is not
    // running and is not called again, except when it is removed from its own call.
    virtual AudioStatus AddHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                            void* clientData) = 0;
    virtual AudioStatus RemoveHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                               void* clientData) = 0;
    // Device properties are those of channel 0 of the output side.
    virtual AudioStatus AddDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                          AudioDeviceListenerProc proc, void* clientData) = 0;
    virtual AudioStatus RemoveDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                             AudioDeviceListenerProc proc, void* clientData) = 0;
};

// The process's audio devices; asking before they are installed stops the program (platform/ServiceSlot.h).
// Not owned.
AudioDevices& GetAudioDevices();
// Installs `devices` (nullptr: none); returns the previously installed one or nullptr.
AudioDevices* SetAudioDevices(AudioDevices* devices);

// Installs audio devices for the lifetime of a scope.
using ScopedAudioDevices = ScopedService<AudioDevices, SetAudioDevices>;

} // namespace platform
