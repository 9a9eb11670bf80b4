#include "platform/FireWireAudio.h"

#include "sim/SimBus.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<FireWireAudio*> g_Backend{nullptr};
}

FireWireAudio& GetFireWireAudio()
{
    FireWireAudio* backend = g_Backend.load();
    return backend ? *backend : sim::DefaultBus();
}

FireWireAudio* SetFireWireAudio(FireWireAudio* backend)
{
    return g_Backend.exchange(backend);
}

} // namespace platform
