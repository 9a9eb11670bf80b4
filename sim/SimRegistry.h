// The simulated world's device registry: the in-memory store that the world publishes its units in and
// terminates them from.
#pragma once
#include "platform/RegistryStore.h"

namespace platform::sim {

using SimRegistry = RegistryStore;

} // namespace platform::sim
