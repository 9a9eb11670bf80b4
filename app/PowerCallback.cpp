/*
 * Answers both sleep messages by allowing the change at once with the message's own argument, and
 * ignores power-on.
 */
#include "app/PowerCallback.h"

void PowerCallback(void* /*refCon*/, platform::PowerMessage message, intptr_t argument)
{
    switch (message) {
    case platform::PowerMessage::CanSystemSleep:
    case platform::PowerMessage::SystemWillSleep:
        platform::GetPowerNotifications().AllowPowerChange(argument);
        break;
    case platform::PowerMessage::SystemHasPoweredOn:
        break;
    }
}
