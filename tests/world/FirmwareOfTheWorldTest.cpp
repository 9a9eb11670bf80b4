// Where each world's updater gets its firmware image, and what reaches the unit, through the program's own
// start-up: {simulated, Linux's} world × {build tree, installed layout} × {no image, the simulator's image,
// a maker's image}. This machine has no FireWire unit, so in both worlds the unit, its bus and the driver
// hand-over are the simulated ones, installed over the world's own; the images are the world's choice.
#include "world/World.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DriverControl.h"
#include "platform/FireWireDevice.h"
#include "platform/FirmwareImages.h"
#include "platform/Paths.h"
#include "platform/Restart.h"
#include "platform/SimulatedWorld.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDriverControl.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimFireWireDevices.h"
#include "sim/SimRestart.h"
#include "tests/support/TestEnvironment.h"
#include "tests/updater/UnitFlasherFakes.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/CLog.h"
#include "updater/MacDownloader.h"
#include "updater/UnitFlasherController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using Call = platform::sim::SimDriverControl::Call;

constexpr uint32_t kUnitVersion = 0x01040118;
// The simulated world's own images are at 1.5.0, a maker's here at 1.7.0: the unit's version tells
// which one it got.
constexpr uint32_t kSimImageVersion = 0x01050000;
constexpr uint32_t kMakerVersion = 0x01070000;
constexpr size_t kFileImageSize = 0x5000;

enum class World { Simulated, Linux };
enum class Layout { BuildTree, Installed };
// An earlier build's simulator image: unmarked, as images were before the mark, with the version word
// edited, as a user trying the downgrade question would.
enum class Lying { NoImage, SimulatorImage, EarlierSimulatorImage, MakerImage };

const char* kSucceeded = "Firmware update completed successfully!";
const char* kNotRead = "Could not read the firmware image file";
const char* kRefused = "Could not start firmware update";

struct Row {
    World world;
    Layout layout;
    Lying lying;
    uint32_t versionAfter;     // the unit's firmware version afterwards: which image it got, if any
    bool rightsAndDrivers;     // rights asked for, the drivers unloaded (and loaded again)
    const char* status;        // what the user sees at the end
    const char* logged;        // a line of the update's log says why it stopped; "<folder>" stands for where it looked
};

std::string Name(const Row& row)
{
    std::string name = row.world == World::Simulated ? "simulated world, " : "Linux's world, ";
    name += row.layout == Layout::BuildTree ? "build tree, " : "installed layout, ";
    name += row.lying == Lying::NoImage                 ? "no image"
            : row.lying == Lying::SimulatorImage        ? "the simulator's image"
            : row.lying == Lying::EarlierSimulatorImage ? "an earlier build's edited simulator image"
                                                        : "a maker's image";
    return name;
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << Name(row);
}

const Row kRows[] = {
    // The simulated world makes its own images, whatever lies on disk.
    {World::Simulated, Layout::BuildTree, Lying::NoImage, kSimImageVersion, true, kSucceeded, nullptr},
    {World::Simulated, Layout::BuildTree, Lying::SimulatorImage, kSimImageVersion, true, kSucceeded, nullptr},
    {World::Simulated, Layout::BuildTree, Lying::MakerImage, kSimImageVersion, true, kSucceeded, nullptr},
    {World::Simulated, Layout::Installed, Lying::NoImage, kSimImageVersion, true, kSucceeded, nullptr},
    {World::Simulated, Layout::Installed, Lying::SimulatorImage, kSimImageVersion, true, kSucceeded, nullptr},
    {World::Simulated, Layout::Installed, Lying::MakerImage, kSimImageVersion, true, kSucceeded, nullptr},
    {World::Simulated, Layout::Installed, Lying::EarlierSimulatorImage, kSimImageVersion, true, kSucceeded, nullptr},
    // Linux's world never reads the folder beside a build tree's program, only the installed one.
    {World::Linux, Layout::BuildTree, Lying::NoImage, kUnitVersion, false, kNotRead,
     "no usable firmware image DeckXL.bcd in <folder> (No such file or directory)"},
    {World::Linux, Layout::BuildTree, Lying::SimulatorImage, kUnitVersion, false, kNotRead,
     "no usable firmware image DeckXL.bcd in <folder> (No such file or directory)"},
    {World::Linux, Layout::BuildTree, Lying::MakerImage, kUnitVersion, false, kNotRead,
     "no usable firmware image DeckXL.bcd in <folder> (No such file or directory)"},
    {World::Linux, Layout::Installed, Lying::NoImage, kUnitVersion, false, kNotRead,
     "no usable firmware image DeckXL.bcd in <folder> (No such file or directory)"},
    {World::Linux, Layout::Installed, Lying::SimulatorImage, kUnitVersion, false, kRefused,
     "DeckXL.bcd in <folder> is the simulated unit's image, which is no firmware for a real unit"},
    {World::Linux, Layout::Installed, Lying::EarlierSimulatorImage, kUnitVersion, false, kRefused,
     "DeckXL.bcd in <folder> is the simulated unit's image, which is no firmware for a real unit"},
    {World::Linux, Layout::Installed, Lying::MakerImage, kMakerVersion, true, kSucceeded, nullptr},
};

// The process's simulated world is made at its first start and keeps its units' state here for the whole run.
const std::string& StateHome()
{
    static ScratchDir state;
    return state.Path();
}

class FirmwareOfTheWorld : public ::testing::TestWithParam<Row> {
protected:
    FirmwareOfTheWorld()
    {
        ::setenv("XDG_STATE_HOME", StateHome().c_str(), 1);
        CLog::log.Clear();
    }
    ~FirmwareOfTheWorld() override { CLog::log.Clear(); }

    // Lays out a prefix as the row's layout has it, with the row's image where that layout once kept
    // or keeps its images; returns the program's folder.
    std::string LayOut(const Row& row)
    {
        const std::string prefix = scratch.Path() + "/prefix";
        const std::string program = prefix + (row.layout == Layout::BuildTree ? "/build" : "/bin");
        // The build tree's images lay beside its program; an installed program's lie under its prefix.
        const std::string images =
            row.layout == Layout::BuildTree ? program + "/firmware" : prefix + "/share/corvane-control-deck/firmware";
        EXPECT_TRUE(platform::MakeDirs(program));
        EXPECT_TRUE(platform::MakeDirs(images));
        std::vector<uint8_t> image;
        if (row.lying == Lying::SimulatorImage)
            image = platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdXL, kSimImageVersion, kFileImageSize);
        if (row.lying == Lying::EarlierSimulatorImage) {
            image = UnmarkedSimulatorImage(UnitIdentity::kModelIdXL, kSimImageVersion, kFileImageSize);
            bootloader::WriteLe32(&image[0x1C], kMakerVersion);
        }
        if (row.lying == Lying::MakerImage)
            image = MakerImage(UnitIdentity::kModelIdXL, kMakerVersion, kFileImageSize);
        if (!image.empty()) {
            EXPECT_EQ(platform::WriteFileAtomically(images + "/DeckXL.bcd", image), 0);
        }
        return program;
    }

    ScratchDir scratch;
    ScopedEnv noScenario{platform::kSimulationVariable, nullptr};
    RecordingClock clock;
    platform::ScopedClock useClock{clock};
};

TEST_P(FirmwareOfTheWorld, TheWorldChoosesTheImageAndOnlyAnImageTheUnitMayTakeReachesIt)
{
    const Row& row = GetParam();
    const std::string program = LayOut(row);
    std::vector<std::string> worldLog;
    // The program's start-up (UpdaterApp::OnInit): the world, then the window's controller over the
    // process's downloader and the images the world chose.
    auto world = world::InstallWorld(world::Program::Updater, row.world == World::Simulated,
                                     [&](const std::string& line) { worldLog.push_back(line); }, program);
    ASSERT_EQ(world->Simulated(), row.world == World::Simulated);
    platform::FirmwareImages& images = platform::GetFirmwareImages();
    EXPECT_EQ(images.TakesSimulatorImages(), row.world == World::Simulated);

    platform::sim::SimFireWireDevices bus;
    platform::ScopedFireWireDevices useBus{bus};
    platform::sim::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers{drivers};
    platform::sim::SimRestart restart;
    platform::ScopedRestart useRestart{restart};
    const std::string unitDir = scratch.Path() + "/unit";
    ASSERT_TRUE(platform::sim::WriteFirmwareVersionFile(unitDir, kUnitVersion));
    auto unit = bus.AddUnit(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042), unitDir);

    MacDownloader downloader;
    FakeUpdaterView view;
    FakeUpdaterPrompter prompter;
    StepPoster poster;
    {
        UnitFlasherController controller(downloader, view, prompter, poster, images);
        ClickUpdateToTheEnd(controller, poster);
    }

    EXPECT_EQ(view.Status(), row.status);
    EXPECT_EQ(unit->FirmwareVersion(), row.versionAfter);
    if (row.versionAfter == kSimImageVersion) {
        EXPECT_EQ(unit->FirmwareStore().size(), 0x30000u) << "the simulated world's own image";
    }
    if (row.versionAfter == kUnitVersion) {
        EXPECT_TRUE(unit->Trace().empty()) << "the unit was not even opened";
    }
    const size_t expectedCalls = row.rightsAndDrivers ? 1 : 0;
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::RequestRights), expectedCalls);
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::Unload) > 0, row.rightsAndDrivers);
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_EQ(view.updateEnabled, !row.rightsAndDrivers) << "a stop lets the user try again";

    if (row.logged) {
        std::string line = row.logged;
        const std::string folder =
            row.world == World::Simulated ? "the simulated world" : scratch.Path() + "/prefix/share/corvane-control-deck/firmware";
        line.replace(line.find("<folder>"), 8, folder);
        const std::vector<std::string> lines = CLog::log.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "const char* UnitFlasherController::ReadImage(uint32_t) : " + line + "\n"),
                  1)
            << line;
    }
}

INSTANTIATE_TEST_SUITE_P(World, FirmwareOfTheWorld, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (char c : Name(info.param)) {
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             }
                             return name;
                         });

// A source a harness left installed could hand the simulated unit's images on: Linux's world puts its own
// over it, and gives it back at the end.
TEST(World, LinuxsWorldReadsItsOwnFolderWhateverWasInstalledBefore)
{
    platform::sim::SimFirmwareImages before;
    platform::ScopedFirmwareImages useBefore{before};
    {
        ScopedEnv noScenario{platform::kSimulationVariable, nullptr};
        const auto installed = world::InstallWorld(world::Program::Updater, false, {}, "/usr/bin");
        EXPECT_EQ(platform::GetFirmwareImages().Where(), "/usr/share/corvane-control-deck/firmware");
        EXPECT_FALSE(platform::GetFirmwareImages().TakesSimulatorImages());
    }
    EXPECT_EQ(&platform::GetFirmwareImages(), &before);
}

TEST(World, LinuxsFirmwareFolderIsTheInstalledOneUnderThePrefix)
{
    EXPECT_EQ(world::LinuxFirmwareFolder("/usr/bin"), "/usr/share/corvane-control-deck/firmware");
    EXPECT_EQ(world::LinuxFirmwareFolder("/opt/deck/bin/"), "/opt/deck/share/corvane-control-deck/firmware");
    EXPECT_EQ(world::LinuxFirmwareFolder("/home/me/deck/build/test"),
              "/home/me/deck/build/share/corvane-control-deck/firmware");
    EXPECT_EQ(world::LinuxFirmwareFolder(""), "");
}

} // namespace
