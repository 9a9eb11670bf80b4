// The control panel's answer to the system's power notifications.
#pragma once
#include "platform/Power.h"

#include <cstdint>

// Allows every sleep at once and does nothing of its own at sleep or wake: a unit lost across a
// sleep is handled by the unit manager's removal and reconnection. Main thread.
void PowerCallback(void* refCon, platform::PowerMessage message, intptr_t argument);
