#include "platform/AudioDevices.h"

#include "sim/SimWorld.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<AudioDevices*> g_AudioDevices{nullptr};
}

AudioDevices& GetAudioDevices()
{
    if (AudioDevices* installed = g_AudioDevices.load())
        return *installed;
    return sim::SimWorld::Default().Audio();
}

AudioDevices* SetAudioDevices(AudioDevices* devices)
{
    return g_AudioDevices.exchange(devices);
}

} // namespace platform
