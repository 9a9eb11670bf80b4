/*
 * Keeps the process-wide audio backend in one slot, which the setter swaps and the getter reads.
 */
#include "platform/FireWireAudio.h"

#include "platform/ServiceSlot.h"

namespace platform {

namespace {
ServiceSlot<FireWireAudio> g_Backend("FireWireAudio");
}

FireWireAudio& GetFireWireAudio()
{
    return g_Backend.Get();
}

FireWireAudio* SetFireWireAudio(FireWireAudio* backend)
{
    return g_Backend.Set(backend);
}

} // namespace platform
