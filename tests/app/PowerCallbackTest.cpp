// The control panel never holds a sleep back and does nothing of its own at sleep or wake.
#include "app/PowerCallback.h"
#include "sim/SimPowerNotifications.h"

#include <gtest/gtest.h>

namespace {

struct PowerCase {
    platform::PowerMessage message;
    intptr_t argument;
    std::vector<intptr_t> allowed;
};

TEST(PowerCallback, AllowsEverySleepAtOnceAndIgnoresTheWake)
{
    const PowerCase cases[] = {
        {platform::PowerMessage::CanSystemSleep, 7, {7}},
        {platform::PowerMessage::SystemWillSleep, 8, {8}},
        {platform::PowerMessage::SystemHasPoweredOn, 9, {}},
    };
    for (const PowerCase& c : cases) {
        platform::sim::SimPowerNotifications power;
        platform::PowerNotifications* previous = platform::SetPowerNotifications(&power);
        ASSERT_EQ(power.Register(PowerCallback, nullptr), 0);
        power.Send(c.message, c.argument);
        EXPECT_EQ(power.Allowed(), c.allowed);
        platform::SetPowerNotifications(previous);
    }
}

} // namespace
