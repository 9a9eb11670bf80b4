/*
 * Keeps the process's audio devices in one file-local ServiceSlot, which the getter reads and the
 * setter replaces.
 */
#include "platform/AudioDevices.h"

#include "platform/ServiceSlot.h"

namespace platform {

namespace {
ServiceSlot<AudioDevices> g_AudioDevices("AudioDevices");
}

AudioDevices& GetAudioDevices()
{
    return g_AudioDevices.Get();
}

AudioDevices* SetAudioDevices(AudioDevices* devices)
{
    return g_AudioDevices.Set(devices);
}

} // namespace platform
