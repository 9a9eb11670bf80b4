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
    // The static is built once, on the first call, and lives until the process ends, so each later
    // call names the same folder. A plain local would end with the call and leave the variable
    // pointing at a folder whose owner is gone.
    static ScratchDir state;
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
}

// What chose the world shows in every window title and in the start line; Linux's world keeps the
// titles as they are and says nothing.
TEST(World, TheSwitchOrTheVariableChoosesTheSimulatedWorldAndTheWorldSaysWhich)
{
    // The simulated world is shared by the whole process through SimWorld::Default(), so every
    // test that starts one sets the state folder first; no test can count on another having run
    // before it.
    KeepStateInScratch();
    struct Row {
        bool simulateSwitch;
        const char* variable;   // null: unset
        bool simulated;
        const char* chosenBy;
        const char* title;      // "Corvane Deck Updater" as the world shows it
        const char* line;       // the updater's start line
    };
    // A variable that is set but empty still counts as a choice: the third row has no switch and
    // "" and expects the simulated world, while the first has null and expects Linux's. When both
    // choose, ChosenBy names the switch first and joins them with "and".
    const Row rows[] = {
        {false, nullptr, false, "", "Corvane Deck Updater", ""},
        {true, nullptr, true, "--simulate", "Corvane Deck Updater (simulated unit)",
         "corvane-deck-updater: running on the simulated unit (chosen by --simulate); no real unit is touched"},
        {false, "", true, "CORVANE_SIM=\"\"", "Corvane Deck Updater (simulated unit)",
         "corvane-deck-updater: running on the simulated unit (chosen by CORVANE_SIM=\"\"); no real unit is touched"},
        {false, "/tmp/two-units.scenario", true, "CORVANE_SIM=\"/tmp/two-units.scenario\"",
         "Corvane Deck Updater (simulated unit)",
         "corvane-deck-updater: running on the simulated unit (chosen by CORVANE_SIM=\"/tmp/two-units.scenario\"); "
         "no real unit is touched"},
        {true, "", true, "--simulate and CORVANE_SIM=\"\"", "Corvane Deck Updater (simulated unit)",
         "corvane-deck-updater: running on the simulated unit (chosen by --simulate and CORVANE_SIM=\"\"); no real "
         "unit is touched"},
    };
    for (const Row& row : rows) {
        // The null check matters, because adding a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::to_string(row.simulateSwitch) + " " + (row.variable ? row.variable : "(unset)"));
        // The variable has to be in place before InstallWorld reads it. Locals end in reverse
        // order, so the installed world goes before the variable's scope closes, and the next row
        // starts afresh.
        ScopedEnv variable(kSimulationVariable, row.variable);
        const auto installed = world::InstallWorld(world::Program::Updater, row.simulateSwitch, {});
        EXPECT_EQ(installed->Simulated(), row.simulated);
        EXPECT_EQ(installed->ChosenBy(), row.chosenBy);
        EXPECT_EQ(installed->WindowTitle("Corvane Deck Updater"), row.title);
        EXPECT_EQ(installed->StartLine("corvane-deck-updater"), row.line);
    }
}

TEST(World, TheSimulatedStartInstallsEveryServiceOfTheProcesssWorldAndTakesThemAwayAtTheEnd)
{
    KeepStateInScratch();
    // Running both programs in one test also shows that a second start works after the first has
    // been taken down.
    for (const world::Program program : {world::Program::ControlPanel, world::Program::Updater}) {
        {
            // The services last as long as this object, so the inner block ends its life before
            // the checks that nothing remains.
            const auto installed = world::InstallWorld(program, true, {});
            // What a simulated program uses: the panel's transport and discovery, and the updater's devices,
            // all from the one world its start made.
            SimWorld& world = SimWorld::Default();
            // Comparing addresses proves that it is the very same object; an equal but separate
            // bus would fail here.
            EXPECT_EQ(&GetFireWireAudio(), &world.Bus());
            EXPECT_EQ(&world.Bus(), &DefaultBus());
            EXPECT_EQ(&GetDeviceRegistry(), &world.Registry());
            EXPECT_EQ(&GetAudioDevices(), &world.Audio());
            EXPECT_EQ(&GetFireWireDevices(), &world.Devices());
            EXPECT_EQ(&GetDriverControl(), &SimDriverControl::Default());
            // There is no shared instance to compare with here, so the check is on the concrete
            // type behind the interface.
            EXPECT_NE(dynamic_cast<SimRestart*>(&GetRestart()), nullptr);
            EXPECT_NE(dynamic_cast<SimFirmwareImages*>(&GetFirmwareImages()), nullptr);
            // The call itself is the check: a getter with nothing installed would end the process,
            // and 0 is the result expected from the installed one.
            EXPECT_EQ(GetPowerNotifications().Register(nullptr, nullptr), 0);
        }
        // Nothing is left behind: the next asker learns that at once.
        EXPECT_EQ(SetDeviceRegistry(nullptr), nullptr);
        // The setters hand back what was installed until then, so null means the slot was already
        // empty. The getters can't be used for this, as they stop the program on an empty slot.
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
    // The bus and the restart are declared before the scopes that install them, so they outlive
    // every use through the getters.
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
    // With the world gone, the harness's two services must still be installed, and the one the
    // world filled in must not be.
    EXPECT_EQ(&GetFireWireAudio(), &bus);
    EXPECT_EQ(&GetRestart(), &restart);
    EXPECT_EQ(SetFireWireDevices(nullptr), nullptr);
}

// googletest runs suites whose names end in DeathTest before the others, so these checks come
// before tests that install services.
TEST(WorldDeathTest, AServiceAskedForBeforeAnythingInstalledItStopsTheProgramAndSaysWhich)
{
    // The threadsafe style starts the test binary again for each death check instead of carrying
    // on from a bare fork, which matters once threads may be running.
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
        // The dying call runs in a child process, so the loop goes on to the next row. The pattern
        // is matched against the child's error output, for example "^Restart asked for, but none
        // is installed", and the caret demands that the message comes first.
        EXPECT_DEATH(row.ask(), std::string("^") + row.service + " asked for, but none is installed");
    }
}

} // namespace
