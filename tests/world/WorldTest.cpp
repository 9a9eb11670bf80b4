// The programs' start-up: the choice of world, what each world installs, and a service asked for before
// anything installed it.
#include "world/World.h"

#include "platform/AudioDevices.h"
#include "platform/DeviceRegistry.h"
#include "platform/DriverControl.h"
#include "platform/FireWireAudio.h"
#include "platform/FireWireDevice.h"
#include "platform/FirmwareImages.h"
#include "platform/Power.h"
#include "platform/Restart.h"
#include "platform/SimulatedWorld.h"
#include "sim/SimBus.h"
#include "sim/SimDriverControl.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimRestart.h"
#include "sim/SimWorld.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::sim;

namespace {

// The process's simulated world keeps its units' state here for the whole run.
void KeepStateInScratch()
{
    static ScratchDir state;
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
}

TEST(World, TheSwitchOrTheVariableChoosesTheSimulatedWorld)
{
    KeepStateInScratch();
    struct Row {
        bool simulateSwitch;
        const char* variable;   // null: unset
        bool simulated;
    };
    const Row rows[] = {
        {false, nullptr, false},
        {true, nullptr, true},
        {false, "", true},
        {false, "/tmp/two-units.scenario", true},
        {true, "", true},
    };
    for (const Row& row : rows) {
        ScopedEnv variable(kSimulationVariable, row.variable);
        EXPECT_EQ(ChoosesSimulation(row.simulateSwitch), row.simulated)
            << row.simulateSwitch << " " << (row.variable ? row.variable : "(unset)");
        EXPECT_EQ(world::InstallWorld(world::Program::Updater, row.simulateSwitch, {})->Simulated(), row.simulated);
    }
}

TEST(World, TheSimulatedStartInstallsEveryServiceOfTheProcesssWorldAndTakesThemAwayAtTheEnd)
{
    KeepStateInScratch();
    for (const world::Program program : {world::Program::ControlPanel, world::Program::Updater}) {
        {
            const auto installed = world::InstallWorld(program, true, {});
            // What a simulated program uses: the panel's transport and discovery, and the updater's devices,
            // all from the one world its start made.
            SimWorld& world = SimWorld::Default();
            EXPECT_EQ(&GetFireWireAudio(), &world.Bus());
            EXPECT_EQ(&world.Bus(), &DefaultBus());
            EXPECT_EQ(&GetDeviceRegistry(), &world.Registry());
            EXPECT_EQ(&GetAudioDevices(), &world.Audio());
            EXPECT_EQ(&GetFireWireDevices(), &world.Devices());
            EXPECT_EQ(&GetDriverControl(), &SimDriverControl::Default());
            EXPECT_NE(dynamic_cast<SimRestart*>(&GetRestart()), nullptr);
            EXPECT_NE(dynamic_cast<SimFirmwareImages*>(&GetFirmwareImages()), nullptr);
            EXPECT_EQ(GetPowerNotifications().Register(nullptr, nullptr), 0);
        }
        // Nothing is left behind: the next asker learns that at once.
        EXPECT_EQ(SetDeviceRegistry(nullptr), nullptr);
        EXPECT_EQ(SetFireWireAudio(nullptr), nullptr);
        EXPECT_EQ(SetAudioDevices(nullptr), nullptr);
        EXPECT_EQ(SetFireWireDevices(nullptr), nullptr);
        EXPECT_EQ(SetDriverControl(nullptr), nullptr);
        EXPECT_EQ(SetPowerNotifications(nullptr), nullptr);
        EXPECT_EQ(SetRestart(nullptr), nullptr);
        EXPECT_EQ(SetFirmwareImages(nullptr), nullptr);
    }
}

TEST(World, AServiceTheHarnessInstalledBeforeTheStartStaysAndTheWorldFillsInTheRest)
{
    KeepStateInScratch();
    SimBus bus;
    SimRestart restart;
    ScopedFireWireAudio useBus(bus);
    ScopedRestart useRestart(restart);
    {
        const auto installed = world::InstallWorld(world::Program::Updater, true, {});
        EXPECT_EQ(&GetFireWireAudio(), &bus);
        EXPECT_EQ(&GetRestart(), &restart);
        EXPECT_EQ(&GetFireWireDevices(), &SimWorld::Default().Devices());
    }
    EXPECT_EQ(&GetFireWireAudio(), &bus);
    EXPECT_EQ(&GetRestart(), &restart);
    EXPECT_EQ(SetFireWireDevices(nullptr), nullptr);
}

TEST(WorldDeathTest, AServiceAskedForBeforeAnythingInstalledItStopsTheProgramAndSaysWhich)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* service;
        std::function<void()> ask;
    };
    const Row rows[] = {
        {"DeviceRegistry", [] { GetDeviceRegistry(); }},
        {"FireWireAudio", [] { GetFireWireAudio(); }},
        {"AudioDevices", [] { GetAudioDevices(); }},
        {"FireWireDevices", [] { GetFireWireDevices(); }},
        {"DriverControl", [] { GetDriverControl(); }},
        {"PowerNotifications", [] { GetPowerNotifications(); }},
        {"Restart", [] { GetRestart(); }},
        {"FirmwareImages", [] { GetFirmwareImages(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.service);
        EXPECT_DEATH(row.ask(), std::string("^") + row.service + " asked for, but none is installed");
    }
}

} // namespace
