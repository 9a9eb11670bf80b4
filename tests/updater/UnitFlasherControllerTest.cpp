#include "sim/SimDriverControl.h"
#include "sim/SimRestart.h"
#include "updater/UnitFlasherController.h"

#include "UnitFlasherFakes.h"
#include "UpdaterFixture.h"
#include "WindowTexts.h"
#include "platform/Paths.h"
#include "platform/Restart.h"
#include "protocol/Identity.h"
#include "platform/AtomicFile.h"
#include "sim/SimFirmwareImages.h"
#include "updater/FirmwareImage.h"
#include "updater/MacDownloader.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

using platform::DriverLoadMode;
using platform::FireWireAudioDriver;
using Alert = FakeUpdaterPrompter::Alert;
using Call = platform::sim::SimDriverControl::Call;
using namespace window_text;

namespace {

constexpr uint32_t kUnitVersion = 0x01040118;
constexpr uint32_t kNewerVersion = 0x01050000;
// A block of the simulated boot loader's 0x4000 bytes and a shorter one.
constexpr size_t kImageSize = 0x5000;

} // namespace

// The controller on a simulated bus with simulated drivers, in virtual time, with a recording window,
// scripted panels and a main-thread queue run by hand.
struct UnitFlasher : ::testing::Test {
    UnitFlasher()
    {
        const char* previous = std::getenv("XDG_STATE_HOME");
        if (previous)
            previousStateHome = previous;
        setenv("XDG_STATE_HOME", (scratch.Path() + "/state").c_str(), 1);
        CLog::log.Clear();
    }
    ~UnitFlasher() override
    {
        controller.reset();
        if (previousStateHome)
            setenv("XDG_STATE_HOME", previousStateHome->c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
        CLog::log.Clear();
    }

    std::shared_ptr<platform::sim::SimBootLoader> AddUnit(uint32_t guidModel, uint16_t serial,
                                                          uint32_t version = kUnitVersion)
    {
        const std::string dir = scratch.Path() + "/unit-" + std::to_string(serial);
        EXPECT_TRUE(platform::sim::WriteFirmwareVersionFile(dir, version));
        return bus.AddUnit(platform::sim::MakeUnitGuid(guidModel, serial), dir);
    }
    std::shared_ptr<platform::sim::SimBootLoader> AddXL(uint32_t version = kUnitVersion)
    {
        return AddUnit(UnitIdentity::kModelFieldXL, 0x0042, version);
    }
    // A maker's image, as Linux's world reads them from its folder.
    void WriteImage(const char* file, uint32_t modelId, uint32_t version, size_t size = kImageSize)
    {
        ASSERT_TRUE(platform::MakeDirs(firmwareDir));
        ASSERT_EQ(platform::WriteFileAtomically(firmwareDir + "/" + file, MakerImage(modelId, version, size)), 0);
    }
    void WriteSimImage(const char* file, uint32_t modelId, uint32_t version)
    {
        ASSERT_TRUE(platform::MakeDirs(firmwareDir));
        ASSERT_EQ(platform::sim::WriteSimFirmwareImage(firmwareDir + "/" + file, modelId, version, kImageSize), 0);
    }
    // Lines of the update's log that hold `fragment`.
    static size_t Logged(const std::string& fragment)
    {
        const std::vector<std::string> lines = CLog::log.Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        }));
    }
    void WriteXLImage(uint32_t version = kNewerVersion) { WriteImage("DeckXL.bcd", UnitIdentity::kModelIdXL, version); }
    void WriteSLImage(uint32_t version = kNewerVersion) { WriteImage("DeckSL.bcd", UnitIdentity::kModelIdSL, version); }
    void Start()
    {
        controller->awakeFromNib();
        controller->OnClickUpdate();
        FinishChecks();
    }
    // Lets each step of the checks finish on the worker and go on on the main thread, until the checks
    // stop, are cancelled or start the download.
    void FinishChecks()
    {
        while (controller->Checking()) {
            controller->JoinWorker();
            if (poster.RunQueued() == 0)
                break;
        }
    }
    // Lets the worker run to its end, then hands its messages to the window.
    void FinishUpdate()
    {
        controller->JoinWorker();
        poster.Pump();
    }
    std::string StateFolder() const { return scratch.Path() + "/state/corvane-control-deck"; }

    ScratchDir scratch;
    std::optional<std::string> previousStateHome;
    std::string firmwareDir = scratch.Path() + "/firmware";
    RecordingClock clock;
    platform::ScopedClock useClock{clock};
    platform::sim::SimFireWireDevices bus;
    platform::ScopedFireWireDevices useBus{bus};
    platform::sim::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers{drivers};
    platform::sim::SimRestart restart;
    platform::ScopedRestart useRestart{restart};
    MacDownloader downloader;
    FakeUpdaterView view;
    FakeUpdaterPrompter prompter;
    StepPoster poster;
    platform::FolderFirmwareImages folderImages{firmwareDir};
    std::unique_ptr<UnitFlasherController> controller =
        std::make_unique<UnitFlasherController>(downloader, view, prompter, poster, folderImages);
};

TEST_F(UnitFlasher, StartsReadyWithTheInvitationAndNoProgressBar)
{
    controller->awakeFromNib();
    EXPECT_EQ(view.statuses, std::vector<std::string>{kInvitation});
    EXPECT_FALSE(view.barShown);
    EXPECT_TRUE(view.quitEnabled);
    EXPECT_TRUE(view.updateEnabled);
    EXPECT_FALSE(controller->UpdateInProgress());
    EXPECT_TRUE(controller->windowShouldClose());
    EXPECT_EQ(controller->applicationShouldTerminate(), UnitFlasherController::kTerminateNow);
    EXPECT_TRUE(controller->applicationShouldTerminateAfterLastWindowClosed());

    controller->OnClickQuit();
    EXPECT_EQ(view.closeRequests, 1);
}

struct Refusal {
    const char* name;
    void (*arrange)(UnitFlasher&);
    std::vector<std::string> statuses;  // after the invitation
    size_t rightsRequests;
    const char* logged = nullptr;       // a line of the update's log says why
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class Refusals : public UnitFlasher, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, StopWithTheirTextAndLeaveTheWindowReadyAndTheDriversLoaded)
{
    GetParam().arrange(*this);
    Start();

    std::vector<std::string> expected{kInvitation};
    expected.insert(expected.end(), GetParam().statuses.begin(), GetParam().statuses.end());
    EXPECT_EQ(view.statuses, expected);
    // The texts of the steps that wait went up with both buttons off, and the waits ran off the main thread.
    for (size_t i = 0; i < view.statuses.size(); ++i) {
        if (view.statuses[i] == kOpening || view.statuses[i] == kClosing) {
            EXPECT_EQ(view.buttonsWhenShown[i], (FakeUpdaterView::Buttons{false, false})) << view.statuses[i];
        }
    }
    EXPECT_EQ(clock.CreatorSleeps(), 0u);
    EXPECT_TRUE(view.quitEnabled);
    EXPECT_TRUE(view.updateEnabled);
    EXPECT_FALSE(view.barShown);
    EXPECT_EQ(view.closeRequests, 0);
    EXPECT_TRUE(prompter.alerts.empty());
    EXPECT_FALSE(controller->UpdateInProgress());
    EXPECT_TRUE(controller->windowShouldClose());
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::RequestRights), GetParam().rightsRequests);
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_FALSE(downloader.IsOpen());
    EXPECT_EQ(poster.Pending(), 0u);
    if (GetParam().logged) {
        EXPECT_EQ(Logged(GetParam().logged), 1u) << GetParam().logged;
    }
}

INSTANTIATE_TEST_SUITE_P(
    UnitFlasher, Refusals,
    ::testing::Values(
        Refusal{"NoUnit", [](UnitFlasher& t) { t.WriteXLImage(); }, {"No corvane deck connected!"}, 0},
        Refusal{"TwoUnits",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.AddUnit(UnitIdentity::kModelFieldSL, 0x0043);
                    t.WriteXLImage();
                },
                {"You may only have one corvane connected"}, 0},
        Refusal{"RightsRefused",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteXLImage();
                    t.drivers.SetRightsAnswer(platform::AdminRights::Refused);
                },
                {kOpening, kClosing, "Could not open device"}, 1},
        Refusal{"BootInformationUnreadable",
                [](UnitFlasher& t) {
                    t.AddXL()->SetFault([](const platform::sim::SimBootTransfer&) { return kIOReturnTimeout; });
                    t.WriteXLImage();
                },
                {kOpening, kClosing, "Could not open device"}, 1},
        Refusal{"UnknownModel",
                [](UnitFlasher& t) {
                    t.AddXL()->SetModelId(0x15);
                    t.WriteXLImage();
                },
                {kOpening, kClosing, "Your hardware is not compatible with this updater"}, 1},
        // Every refusal of the image comes before rights are asked for and the drivers unloaded: the
        // unit's GUID tells which image it needs.
        Refusal{"NoResourceFolder",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteXLImage();
                    static platform::FolderFirmwareImages nowhere{""};
                    t.controller =
                        std::make_unique<UnitFlasherController>(t.downloader, t.view, t.prompter, t.poster, nowhere);
                },
                {"CFBundleGetMainBundle() Error"}, 0, "no folder to find DeckXL.bcd in"},
        Refusal{"OnlyTheOtherModelsImage",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteImage("DeckSL.bcd", UnitIdentity::kModelIdSL, kNewerVersion);
                },
                {"Could not read the firmware image file"}, 0, "/firmware (No such file or directory)"},
        Refusal{"BadSignature",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteXLImage();
                    std::fstream file(t.firmwareDir + "/DeckXL.bcd", std::ios::in | std::ios::out | std::ios::binary);
                    file.put('X');
                },
                {"Could not start firmware update"}, 0, "/firmware has no image signature"},
        // The boot loader's start requests would refuse it once the unit is halted in the boot loader.
        Refusal{"UnsupportedHeaderVersion",
                [](UnitFlasher& t) {
                    t.AddXL();
                    std::vector<uint8_t> image = MakerImage(UnitIdentity::kModelIdXL, kNewerVersion, kImageSize);
                    bootloader::WriteLe32(&image[firmware::kHeaderVersionOffset], 2);
                    ASSERT_TRUE(platform::MakeDirs(t.firmwareDir));
                    ASSERT_EQ(platform::WriteFileAtomically(t.firmwareDir + "/DeckXL.bcd", image), 0);
                },
                {"Could not start firmware update"}, 0, "a header version the boot loader does not take"},
        // Linux's world reads the folder: the simulated unit's image there is no firmware.
        Refusal{"SimulatorImageInTheFolder",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteSimImage("DeckXL.bcd", UnitIdentity::kModelIdXL, kNewerVersion);
                },
                {"Could not start firmware update"}, 0,
                "/firmware is the simulated unit's image, which is no firmware for a real unit"},
        // Earlier builds installed the simulated unit's images without the mark.
        Refusal{"SimulatorImageOfAnEarlierBuild",
                [](UnitFlasher& t) {
                    t.AddXL();
                    ASSERT_TRUE(platform::MakeDirs(t.firmwareDir));
                    ASSERT_EQ(platform::WriteFileAtomically(
                                  t.firmwareDir + "/DeckXL.bcd",
                                  UnmarkedSimulatorImage(UnitIdentity::kModelIdXL, 0x01050000, 0x30000)),
                              0);
                },
                {"Could not start firmware update"}, 0,
                "/firmware is the simulated unit's image, which is no firmware for a real unit"},
        Refusal{"ImageShorterThanItsHeader",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteXLImage();
                    t.WriteSLImage();
                    std::filesystem::resize_file(t.firmwareDir + "/DeckXL.bcd", 0x5F);
                },
                {"Could not start firmware update"}, 0},
        Refusal{"ImageLongerThanAnyImage",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteXLImage();
                    t.WriteSLImage();
                    std::filesystem::resize_file(t.firmwareDir + "/DeckXL.bcd", firmware::kMaxImageSize + 1);
                },
                {"Could not start firmware update"}, 0},
        Refusal{"ImageIsAFifo",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteSLImage();
                    ASSERT_EQ(::mkfifo((t.firmwareDir + "/DeckXL.bcd").c_str(), 0600), 0);
                },
                {"Could not read the firmware image file"}, 0},
        // A FIFO without a writer would block a plain open for ever, a device read without end.
        Refusal{"EveryImageIsAFifoOrADevice",
                [](UnitFlasher& t) {
                    t.AddXL();
                    ASSERT_TRUE(platform::MakeDirs(t.firmwareDir));
                    ASSERT_EQ(::mkfifo((t.firmwareDir + "/DeckXL.bcd").c_str(), 0600), 0);
                    std::filesystem::create_symlink("/dev/zero", t.firmwareDir + "/DeckSL.bcd");
                },
                {"Could not read the firmware image file"}, 0},
        Refusal{"NoImageAtAll",
                [](UnitFlasher& t) {
                    t.AddXL();
                    ASSERT_TRUE(platform::MakeDirs(t.firmwareDir));
                },
                {"Could not read the firmware image file"}, 0, "no usable firmware image DeckXL.bcd in "},
        Refusal{"EveryImageShorterThanItsHeader",
                [](UnitFlasher& t) {
                    t.AddXL();
                    t.WriteXLImage();
                    t.WriteSLImage();
                    std::filesystem::resize_file(t.firmwareDir + "/DeckXL.bcd", 0x5F);
                    std::filesystem::resize_file(t.firmwareDir + "/DeckSL.bcd", 0);
                },
                {"Could not start firmware update"}, 0}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(UnitFlasher, AStoppedAttemptCanBeMadeAgain)
{
    auto unit = AddXL();
    Start();
    EXPECT_EQ(view.Status(), "Could not read the firmware image file");

    WriteXLImage();
    controller->OnClickUpdate();
    FinishChecks();
    FinishUpdate();
    EXPECT_EQ(view.Status(), kSucceeded);
    EXPECT_EQ(unit->FirmwareVersion(), kNewerVersion);
}

struct VersionCase {
    const char* name;
    uint32_t unitVersion;
    uint32_t imageVersion;
    std::optional<Alert> question;
    AlertAnswer answer;
    bool updates;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionQuestions : public UnitFlasher, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionQuestions, OnlyTheExplicitButtonGoesOn)
{
    const VersionCase& c = GetParam();
    auto unit = AddXL(c.unitVersion);
    WriteXLImage(c.imageVersion);
    prompter.answers = {c.answer};
    Start();

    if (c.question) {
        ASSERT_FALSE(prompter.alerts.empty());
        EXPECT_EQ(prompter.alerts.front(), *c.question);
    }
    if (c.updates) {
        EXPECT_TRUE(controller->UpdateInProgress());
        FinishUpdate();
        EXPECT_EQ(view.Status(), kSucceeded);
        EXPECT_EQ(unit->FirmwareVersion(), c.imageVersion);
        std::vector<Alert> asked;
        if (c.question)
            asked.push_back(*c.question);
        asked.push_back(kRestartQuestion);
        EXPECT_EQ(prompter.alerts, asked);
        EXPECT_EQ(view.closeRequests, 0);
    } else {
        // "Update cancelled" stays up, with only the quit button, until the user quits.
        EXPECT_EQ(view.statuses,
                  (std::vector<std::string>{kInvitation, kOpening, kPreparing, kClosing, kCancelled}));
        EXPECT_EQ(view.buttonsWhenShown[3], (FakeUpdaterView::Buttons{false, false}));
        EXPECT_EQ(prompter.alerts.size(), 1u);
        EXPECT_EQ(view.closeRequests, 0);
        EXPECT_TRUE(view.quitEnabled);
        EXPECT_FALSE(view.updateEnabled);
        EXPECT_FALSE(controller->Checking());
        EXPECT_FALSE(controller->UpdateInProgress());
        EXPECT_TRUE(controller->windowShouldClose());
        EXPECT_EQ(unit->FirmwareVersion(), c.unitVersion);
        EXPECT_EQ(unit->FirmwareStore().size(), 0u);
    }
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_FALSE(downloader.IsOpen());
    EXPECT_EQ(clock.CreatorSleeps(), 0u) << "every wait ran on the worker";
}

INSTANTIATE_TEST_SUITE_P(
    UnitFlasher, VersionQuestions,
    ::testing::Values(
        VersionCase{"OlderImageKept", 0x02000000, 0x01FF0000, kDowngradeQuestion, AlertAnswer::DefaultButton, false},
        VersionCase{"OlderImageEscaped", 0x02000000, 0x01FF0000, kDowngradeQuestion, AlertAnswer::Dismissed, false},
        VersionCase{"OlderImageLoaded", 0x02000000, 0x01FF0000, kDowngradeQuestion, AlertAnswer::AlternateButton,
                    true},
        VersionCase{"SameImageSkipped", kUnitVersion, kUnitVersion, kSameQuestion, AlertAnswer::DefaultButton, false},
        VersionCase{"SameImageEscaped", kUnitVersion, kUnitVersion, kSameQuestion, AlertAnswer::Dismissed, false},
        VersionCase{"SameImageLoadedAnyway", kUnitVersion, kUnitVersion, kSameQuestion, AlertAnswer::AlternateButton,
                    true},
        VersionCase{"NewerImageWithoutAsking", kUnitVersion, kNewerVersion, std::nullopt, AlertAnswer::Dismissed, true},
        VersionCase{"NewerAcrossTheSignBitWithoutAsking", 0x7FFFFFFF, 0x80000000, std::nullopt,
                    AlertAnswer::Dismissed, true},
        VersionCase{"OlderAcrossTheSignBitAsks", 0x80000000, 0x7FFFFFFF, kDowngradeQuestion, AlertAnswer::Dismissed,
                    false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(UnitFlasher, WithBothImagesTheUnitGetsTheOneForItsModel)
{
    struct Row {
        uint32_t guidModel;
        uint32_t version;   // of the image for that model
    };
    const Row rows[] = {{UnitIdentity::kModelFieldXL, 0x01050000}, {UnitIdentity::kModelFieldSL, 0x01060000}};
    WriteImage("DeckXL.bcd", UnitIdentity::kModelIdXL, 0x01050000);
    WriteImage("DeckSL.bcd", UnitIdentity::kModelIdSL, 0x01060000);
    uint16_t serial = 0x0043;
    std::shared_ptr<platform::sim::SimBootLoader> unit;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guidModel);
        if (unit)
            bus.UnplugUnit(*unit);
        unit = AddUnit(row.guidModel, serial++);
        controller = std::make_unique<UnitFlasherController>(downloader, view, prompter, poster, folderImages);
        Start();
        FinishUpdate();
        EXPECT_EQ(view.Status(), kSucceeded);
        EXPECT_EQ(unit->FirmwareVersion(), row.version);
    }
}

// An image that says its model goes only into a unit of that model: the simulated unit's images say theirs.
TEST_F(UnitFlasher, AnImageForAnotherModelIsRefusedBeforeTheUnitIsTouched)
{
    struct Row {
        const char* name;
        uint32_t guidModel;
        uint32_t bootInfoModel;       // what the open unit says
        const char* file;             // which file holds the SL image
        size_t rightsRequests;
    };
    const Row rows[] = {
        {"XL unit, its file holds an SL image", UnitIdentity::kModelFieldXL, UnitIdentity::kModelIdXL, "DeckXL.bcd", 0},
        // The GUID says SL, so the right image is read first; the open unit says XL, whose file holds the SL image.
        {"unit that turns out to be an XL", UnitIdentity::kModelFieldSL, UnitIdentity::kModelIdXL, "DeckXL.bcd", 1},
    };
    std::shared_ptr<platform::sim::SimBootLoader> unit;
    uint16_t serial = 0x0044;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (unit)
            bus.UnplugUnit(*unit);
        drivers.ClearCalls();
        CLog::log.Clear();
        ScriptedImages images(true);
        images.files["DeckSL.bcd"] = platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdSL, kNewerVersion, kImageSize);
        images.files[row.file] = images.files["DeckSL.bcd"];
        unit = AddUnit(row.guidModel, serial++);
        unit->SetModelId(row.bootInfoModel);
        controller = std::make_unique<UnitFlasherController>(downloader, view, prompter, poster, images);
        Start();
        EXPECT_EQ(view.Status(), "Could not start firmware update");
        EXPECT_EQ(CountCalls(drivers.Calls(), Call::RequestRights), row.rightsRequests);
        EXPECT_EQ(Logged("DeckXL.bcd in the test's images is for another model"), 1u);
        EXPECT_TRUE(unit->FirmwareStore().empty());
        const std::vector<platform::sim::SimBootTransfer> trace = unit->Trace();
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [](const auto& t) { return t.kind == platform::sim::SimBootTransfer::Write; }),
                  0)
            << "nothing was sent";
        EXPECT_TRUE(DriversLoaded(drivers));
        controller.reset();
    }
}

struct RestartCase {
    const char* name;
    AlertAnswer answer;
    size_t restarts;
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << c.name;
}

class GoodUpdate : public UnitFlasher, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(GoodUpdate, ShowsEveryStageThenOnlyRestartNowRestarts)
{
    auto unit = AddXL();
    WriteXLImage();
    prompter.answers = {GetParam().answer};
    Start();

    // Updating: both buttons off, a running bar, and neither the window nor the program may close.
    EXPECT_EQ(view.statuses, (std::vector<std::string>{kInvitation, kOpening, kPreparing}));
    EXPECT_EQ(view.buttonsWhenShown[1], (FakeUpdaterView::Buttons{false, false}));
    EXPECT_TRUE(controller->UpdateInProgress());
    EXPECT_FALSE(view.quitEnabled);
    EXPECT_FALSE(view.updateEnabled);
    EXPECT_TRUE(view.barShown);
    EXPECT_EQ(view.bar, FakeUpdaterView::Bar::Indeterminate);
    controller->JoinWorker();
    EXPECT_FALSE(controller->windowShouldClose());
    EXPECT_EQ(controller->applicationShouldTerminate(), UnitFlasherController::kTerminateCancel);

    poster.Pump();
    EXPECT_EQ(view.statuses,
              (std::vector<std::string>{kInvitation, kOpening, kPreparing, "Starting bootloader...",
                                        "Starting bootloader...",
                                        "Preparing device for update...", "Preparing device for update...",
                                        "Sending firmware data...", "Finishing firmware update...",
                                        "Finishing firmware update...", "Booting new firmware...",
                                        "Booting new firmware...", kSucceeded}));
    EXPECT_EQ(view.bar, FakeUpdaterView::Bar::Determinate);
    EXPECT_EQ(view.barMinimum, 0.0);
    EXPECT_EQ(view.barMaximum, 0x5001);
    EXPECT_EQ(view.barValues, (std::vector<double>{0, 0x4000, 0x5000, 0x5001}));
    EXPECT_EQ(prompter.alerts, std::vector<Alert>{kRestartQuestion});
    EXPECT_EQ(restart.Requests(), GetParam().restarts);

    // Finished: only the quit button, and closing is allowed again.
    EXPECT_TRUE(view.quitEnabled);
    EXPECT_FALSE(view.updateEnabled);
    EXPECT_FALSE(controller->UpdateInProgress());
    EXPECT_TRUE(controller->windowShouldClose());
    EXPECT_EQ(controller->applicationShouldTerminate(), UnitFlasherController::kTerminateNow);
    EXPECT_EQ(view.closeRequests, 0);
    EXPECT_TRUE(prompter.savePanels.empty());
    EXPECT_EQ(unit->FirmwareVersion(), kNewerVersion);

    // The drivers came back once, and the downloader's own close at the end finds nothing to do.
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::Load), 3u);
    downloader.CloseAndDeAuthorize();
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::Load), 3u);
    EXPECT_EQ(clock.CreatorSleeps(), 0u) << "every wait ran on the worker";
}

INSTANTIATE_TEST_SUITE_P(UnitFlasher, GoodUpdate,
                         ::testing::Values(RestartCase{"RestartNow", AlertAnswer::DefaultButton, 1},
                                           RestartCase{"RestartLater", AlertAnswer::AlternateButton, 0},
                                           RestartCase{"Escaped", AlertAnswer::Dismissed, 0}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

class FailedUpdate : public UnitFlasher {
protected:
    void SetUp() override
    {
        unit = AddXL();
        unit->SetHaltFails(true);
        WriteXLImage();
    }
    std::shared_ptr<platform::sim::SimBootLoader> unit;
};

TEST_F(FailedUpdate, SavesTheLogWhereTheUserChoseEvenOnALongPath)
{
    // Longer than the 255 bytes a path was once cut to.
    std::string folder = scratch.Path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(90, static_cast<char>('a' + i));
    ASSERT_TRUE(platform::MakeDirs(folder));
    const std::string path = folder + "/CorvaneDeckUpdater.log";
    ASSERT_GT(path.size(), 255u);
    prompter.savePath = path;
    Start();
    FinishUpdate();

    EXPECT_EQ(view.statuses,
              (std::vector<std::string>{kInvitation, kOpening, kPreparing, "Starting bootloader...", kFailed}));
    EXPECT_EQ(prompter.savePanels, (std::vector<FakeUpdaterPrompter::SavePanel>{
                                       {"Save firmware updater log file...", StateFolder(), "CorvaneDeckUpdater.log"}}));
    EXPECT_TRUE(std::filesystem::is_directory(StateFolder()));
    const std::string saved = ReadAll(path);
    EXPECT_EQ(saved.rfind("IOReturn MacDownloader::Reset(BCOFWDL_RESET_TYPE) : Enter\n", 0), 0u);
    EXPECT_TRUE(saved.ends_with("could not halt in bootloader mode\nThis is a firmware updater log!\n")) << saved;
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(prompter.alerts.empty());
    EXPECT_EQ(restart.Requests(), 0u);
    EXPECT_TRUE(view.quitEnabled);
    EXPECT_FALSE(view.updateEnabled);
    EXPECT_FALSE(controller->UpdateInProgress());
    EXPECT_EQ(view.barValues.back(), kImageSize + 1);
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_EQ(unit->FirmwareVersion(), kUnitVersion);
}

TEST_F(FailedUpdate, ACancelledSavePanelWritesNothing)
{
    Start();
    FinishUpdate();
    EXPECT_EQ(view.Status(), kFailed);
    EXPECT_EQ(prompter.savePanels.size(), 1u);
    const std::vector<std::string> lines = CLog::log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "This is a firmware updater log!\n"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(StateFolder()));
    EXPECT_TRUE(view.quitEnabled);
}

TEST_F(FailedUpdate, AFailedSaveIsReported)
{
    const std::string path = scratch.Path() + "/no such folder/CorvaneDeckUpdater.log";
    prompter.savePath = path;
    Start();
    FinishUpdate();
    EXPECT_EQ(prompter.messages,
              std::vector<std::string>{"Firmware Update|The firmware updater log could not be saved to:\n" + path});
    EXPECT_TRUE(view.quitEnabled);
    EXPECT_FALSE(controller->UpdateInProgress());
}

TEST_F(UnitFlasher, ASecondClickWhileTheChecksRunDoesNothing)
{
    AddXL();
    WriteXLImage(kUnitVersion);
    bool closeAllowedDuringChecks = true;
    bool clickedAgain = false;
    prompter.duringAlert = [&] {
        if (std::exchange(clickedAgain, true))
            return;
        controller->OnClickUpdate();
        closeAllowedDuringChecks = controller->windowShouldClose();
    };
    prompter.answers = {AlertAnswer::DefaultButton};
    controller->awakeFromNib();
    controller->OnClickUpdate();
    // Again while the unit is being opened on the worker.
    controller->OnClickUpdate();
    EXPECT_FALSE(controller->windowShouldClose());
    FinishChecks();

    EXPECT_EQ(prompter.alerts, std::vector<Alert>{kSameQuestion});
    EXPECT_FALSE(closeAllowedDuringChecks);
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::RequestRights), 1u);
    EXPECT_EQ(CountCalls(drivers.Calls(), Call::Unload), 2u);
    EXPECT_EQ(view.statuses, (std::vector<std::string>{kInvitation, kOpening, kPreparing, kClosing, kCancelled}));
    EXPECT_EQ(view.closeRequests, 0);
}

TEST_F(UnitFlasher, EndingDuringAnUpdateWaitsForTheWorkerAndDropsItsLateMessages)
{
    auto unit = AddXL();
    WriteXLImage();
    Start();
    const size_t shown = view.statuses.size();

    controller.reset();
    EXPECT_EQ(unit->FirmwareVersion(), kNewerVersion);
    EXPECT_FALSE(downloader.IsOpen());
    EXPECT_TRUE(DriversLoaded(drivers));
    EXPECT_GT(poster.Pending(), 0u);
    poster.Pump();
    EXPECT_EQ(view.statuses.size(), shown);
}

