// The control panel and the updater, each run as its program runs simulated: the world built from the
// environment (one scenario file, one state folder), the panel's unit manager on one side and the
// updater's window controller and downloader on the other. They must see the same units, and what the
// updater loads is what the panel reads next.
#include "UnitFlasherFakes.h"
#include "UpdaterFixture.h"
#include "WindowTexts.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Restart.h"
#include "platform/SimulatedWorld.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "sim/SimDriverControl.h"
#include "sim/SimRestart.h"
#include "sim/SimWorld.h"
#include "unit/CorvaneHAL.h"
#include "unit/DebugLog.h"
#include "updater/MacDownloader.h"
#include "updater/UnitFlasherController.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::sim::SimBus;
using WorldOfTheProgram = platform::sim::SimWorld;
using namespace window_text;

namespace {

// GUIDs written out by hand: company 0x0C0A7E, 0x01, model field (3 XL, 6 SL), serial.
constexpr uint64_t kStudioXL = 0x0C0A7E0100030101;
constexpr uint64_t kStageSL = 0x0C0A7E0100060202;
constexpr uint32_t kStudioVersion = 0x01030000;
constexpr uint32_t kStageVersion = 0x01020007;
constexpr uint32_t kNewSLVersion = 0x01060000;
constexpr uint32_t kNewXLVersion = 0x01050000;
// Two blocks of the simulated boot loader's 0x4000 bytes and a shorter one.
constexpr size_t kImageSize = 0x9000;

const char* const kTwoUnits = "# the studio's XL and the stage's SL, on one bus\n"
                              "unit model=XL serial=0x0101 firmware=0x01030000 name=\"Studio\"\n"
                              "unit model=SL serial=0x0202 firmware=0x01020007 name=\"Stage\"\n";

// What the panel shows: its units in its order, and the firmware version word the About box decodes
// for each (read from the unit, after choosing it).
struct PanelView {
    std::vector<uint64_t> units;
    std::map<uint64_t, uint32_t> firmware;
};

class SharedSimWorld : public ::testing::Test {
protected:
    SharedSimWorld()
    {
        WriteAll(scenarioPath, kTwoUnits);
        images.files["DeckXL.bcd"] =
            platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdXL, kNewXLVersion, kImageSize);
        images.files["DeckSL.bcd"] =
            platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdSL, kNewSLVersion, kImageSize);
        DebugLog::SetMode(DebugLog::kOff);
        CLog::log.Clear();
    }
    ~SharedSimWorld() override
    {
        DebugLog::SetMode(previousLogMode);
        CLog::log.Clear();
    }

    // One run of the control panel, from its start to its end.
    PanelView RunPanel()
    {
        platform::ManualPoster main;
        platform::MainThreadPoster* previousMain = platform::SetMainThread(&main);
        PanelView view;
        {
            SimBus bus;
            std::unique_ptr<WorldOfTheProgram> world = WorldOfTheProgram::FromEnvironment(bus);
            platform::sim::ScopedSimWorld installed(*world);
            CorvaneHAL::Create();
            world->Audio().Flush();
            main.Pump();
            CorvaneHAL& hal = *CorvaneHAL::Instance();
            for (int i = 0; i < hal.GetDeviceCount(); ++i)
                view.units.push_back(hal.GetDeviceGUID(i));
            for (uint64_t guid : view.units) {
                EXPECT_TRUE(hal.Reopen(guid)) << std::hex << guid;
                const uint32_t* info = hal.GetBCDInfo();
                view.firmware[guid] = info ? info[bootloader::kBootInfoVersionWord] : 0;
            }
            CorvaneHAL::Destroy();
            world->Audio().Flush();
            main.Pump();
        }
        platform::SetMainThread(previousMain);
        return view;
    }

    // The updater's own world, started on its own or from the panel (which passes only --simulate and
    // leaves the environment as it is).
    struct UpdaterRun {
        SimBus bus;
        std::unique_ptr<WorldOfTheProgram> world = WorldOfTheProgram::FromEnvironment(bus);
        platform::sim::ScopedSimWorld installed{*world};
        MacDownloader downloader;
        FakeUpdaterView view;
        FakeUpdaterPrompter prompter;
        StepPoster poster;
        UnitFlasherController controller;

        explicit UpdaterRun(platform::FirmwareImages& images)
            : controller(downloader, view, prompter, poster, images)
        {
        }
        // The units the updater counts and would choose among, in the bus's order.
        std::vector<uint64_t> Units()
        {
            std::vector<uint64_t> units;
            for (const platform::FireWireService& service :
                 platform::GetFireWireDevices().Match(IOServiceMatchingCorvane())) {
                if (is_corvane(&service))
                    units.push_back(*service.guid);
            }
            return units;
        }
        // A click on Update, and everything after it up to the end of the update or its refusal.
        void ClickUpdate() { ClickUpdateToTheEnd(controller, poster); }
    };

    ScratchDir scratch;
    const std::string scenarioPath = scratch.File("two-units.scenario");
    // The simulated world's images, at versions of the test's own.
    ScriptedImages images{true};
    ScopedEnv stateHome{"XDG_STATE_HOME", (scratch.Path() + "/state").c_str()};
    ScopedEnv scenario{platform::kSimulationVariable, scenarioPath.c_str()};
    RecordingClock clock;
    platform::ScopedClock useClock{clock};
    platform::sim::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers{drivers};
    platform::sim::SimRestart restart;
    platform::ScopedRestart useRestart{restart};
    const int previousLogMode = DebugLog::GetMode();
};

TEST_F(SharedSimWorld, BothProgramsSeeTheScenariosUnitsAndThePanelReadsWhatTheUpdaterLoaded)
{
    const PanelView before = RunPanel();
    const std::vector<uint64_t> both{kStudioXL, kStageSL};
    EXPECT_EQ(before.units, both);
    EXPECT_EQ(before.firmware, (std::map<uint64_t, uint32_t>{{kStudioXL, kStudioVersion}, {kStageSL, kStageVersion}}));

    {
        UpdaterRun updater(images);
        EXPECT_EQ(updater.Units(), before.units);
        EXPECT_EQ(updater.downloader.CountCorvanes(), 2);
        // With both connected it refuses, as with any two units, and touches neither.
        updater.ClickUpdate();
        EXPECT_EQ(updater.view.Status(), "You may only have one corvane connected");
        EXPECT_EQ(updater.world->BootLoader(0)->FirmwareVersion(), kStudioVersion);
        EXPECT_EQ(updater.world->BootLoader(1)->FirmwareVersion(), kStageVersion);
    }
    {
        // The user takes the studio's XL off the bus; the stage's SL, the scenario's second unit, is updated.
        UpdaterRun updater(images);
        updater.world->Unplug(0);
        EXPECT_EQ(updater.Units(), std::vector<uint64_t>{kStageSL});
        updater.ClickUpdate();
        EXPECT_EQ(updater.view.Status(), kSucceeded);
        EXPECT_EQ(updater.prompter.alerts, std::vector<Alert>{kRestartQuestion});
        EXPECT_TRUE(DriversLoaded(drivers));
    }

    const PanelView after = RunPanel();
    EXPECT_EQ(after.units, both);
    EXPECT_EQ(after.firmware, (std::map<uint64_t, uint32_t>{{kStudioXL, kStudioVersion}, {kStageSL, kNewSLVersion}}));

    // And the next updater run starts from the new version: the same image again is a repeated update.
    UpdaterRun updater(images);
    updater.world->Unplug(0);
    updater.ClickUpdate();
    ASSERT_FALSE(updater.prompter.alerts.empty());
    EXPECT_EQ(updater.prompter.alerts.front(), kSameQuestion);
}

TEST_F(SharedSimWorld, TheUpdaterCountsTheScenariosUnitsWhateverTheirNumber)
{
    struct Row {
        const char* name;
        const char* scenario;
        std::vector<uint64_t> units;
        std::string status;   // after a click on Update
    };
    const Row rows[] = {
        {"none", "# an empty bus\n", {}, "No corvane deck connected!"},
        {"the SL alone", "unit model=SL serial=0x0202\n", {kStageSL}, kSucceeded},
        {"two", kTwoUnits, {kStudioXL, kStageSL}, "You may only have one corvane connected"},
    };
    for (const Row& row : rows) {
        WriteAll(scenarioPath, row.scenario);
        EXPECT_EQ(RunPanel().units, row.units) << row.name;
        UpdaterRun updater(images);
        EXPECT_EQ(updater.Units(), row.units) << row.name;
        EXPECT_EQ(updater.downloader.CountCorvanes(), static_cast<int>(row.units.size())) << row.name;
        updater.ClickUpdate();
        EXPECT_EQ(updater.view.Status(), row.status) << row.name;
    }
}

TEST_F(SharedSimWorld, AnUpdateOfAWorldThatKeepsNothingChangesTheUnitAloneAndWritesNoFile)
{
    SimBus bus;
    platform::sim::SimScenario scenario;
    scenario.units.push_back({false, 0x0202, 48000, 0, kStageVersion, "Stage"});
    WorldOfTheProgram world(scenario, bus, false);
    platform::sim::ScopedSimWorld installed(world);
    const std::vector<uint8_t> image =
        platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdSL, kNewSLVersion, kImageSize);

    MacDownloader downloader;
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_EQ(downloader.GetDeviceSoftwareVersion(), kStageVersion);
    ASSERT_EQ(downloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), nullptr), kSWDownloadSuccess);
    ASSERT_EQ(downloader.DownloadBCDOver1394(), kSWDownloadSuccess);

    EXPECT_EQ(world.Unit(0)->FirmwareVersion(), kNewSLVersion);
    EXPECT_EQ(world.BootLoader(0)->FirmwareVersion(), kNewSLVersion);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "/state")) << "a test's world keeps nothing";
}

} // namespace
