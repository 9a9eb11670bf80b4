// Interrupt, terminate and hang-up at each stage of a run of the updater, through the real signal
// handler and pipe, on the simulated bus and drivers in virtual time. Whatever the stage, the drivers
// end up loaded, having been reloaded at most once, the unit is closed as often as it was opened, and
// a second run finds the unit and updates it.
#include "sim/SimDriverControl.h"
#include "sim/SimRestart.h"
#include "updater/UnitFlasherController.h"
#include "platform/AtomicFile.h"

#include "UnitFlasherFakes.h"
#include "UpdaterFixture.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/UserIds.h"
#include "WindowTexts.h"
#include "platform/Paths.h"
#include "platform/Restart.h"
#include "platform/WallClock.h"
#include "platform/SignalPipe.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "updater/MacDownloader.h"

#include <atomic>
#include <csignal>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::FireWireAudioDriver;
using Call = platform::sim::SimDriverControl::Call;
using Buttons = FakeUpdaterView::Buttons;
using namespace window_text;

namespace {

constexpr uint32_t kUnitVersion = 0x01040118;
constexpr uint32_t kImageVersion = 0x01050000;
constexpr size_t kImageSize = 0x5000;

// Counts how often the unit's device interface is opened and closed.
class CountingBus final : public platform::FireWireDevices {
public:
    explicit CountingBus(platform::FireWireDevices& bus) : mBus(bus) {}

    std::vector<platform::FireWireService> Match(uint32_t vendorId) override { return mBus.Match(vendorId); }
    IOReturn CreateDeviceInterface(const platform::FireWireService& service,
                                   std::unique_ptr<platform::FireWireDevice>& device) override
    {
        std::unique_ptr<platform::FireWireDevice> inner;
        const IOReturn result = mBus.CreateDeviceInterface(service, inner);
        if (inner)
            device = std::make_unique<Device>(std::move(inner), *this);
        return result;
    }

    int Opens() const { return mOpens.load(); }
    int Closes() const { return mCloses.load(); }

private:
    class Device final : public platform::FireWireDevice {
    public:
        Device(std::unique_ptr<platform::FireWireDevice> inner, CountingBus& bus) : mInner(std::move(inner)), mBus(bus) {}
        IOReturn Open() override
        {
            const IOReturn result = mInner->Open();
            if (result == kIOReturnSuccess)
                ++mBus.mOpens;
            return result;
        }
        void Close() override
        {
            ++mBus.mCloses;
            mInner->Close();
        }
        uint32_t GetBusGeneration() const override { return mInner->GetBusGeneration(); }
        IOReturn Read(const platform::FireWireAddress& address, void* buffer, uint32_t& size, bool failOnReset,
                      uint32_t generation) override
        {
            return mInner->Read(address, buffer, size, failOnReset, generation);
        }
        IOReturn Write(const platform::FireWireAddress& address, const void* buffer, uint32_t& size,
                       bool failOnReset, uint32_t generation) override
        {
            return mInner->Write(address, buffer, size, failOnReset, generation);
        }

    private:
        std::unique_ptr<platform::FireWireDevice> mInner;
        CountingBus& mBus;
    };

    platform::FireWireDevices& mBus;
    std::atomic<int> mOpens{0};
    std::atomic<int> mCloses{0};
};

} // namespace

// One run of the updater: its downloader lives as long as the process, the window as long as it is up.
struct UpdaterRun {
    explicit UpdaterRun(const std::string& firmwareDir)
        : images(firmwareDir), controller(downloader, view, prompter, poster, images)
    {
        view.shouldClose = [this] { return controller.windowShouldClose(); };
        controller.awakeFromNib();
    }

    MacDownloader downloader;
    FakeUpdaterView view;
    FakeUpdaterPrompter prompter;
    StepPoster poster;
    platform::FolderFirmwareImages images;
    UnitFlasherController controller;
};

struct QuitOnSignal : ::testing::Test {
    QuitOnSignal()
    {
        const std::string unitDir = scratch.Path() + "/unit";
        EXPECT_TRUE(platform::sim::WriteFirmwareVersionFile(unitDir, kUnitVersion));
        unit = simBus.AddUnit(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042), unitDir);
        WriteImage(kImageVersion);
        CLog::log.Clear();
    }
    ~QuitOnSignal() override
    {
        clock.Release();
        run.reset();
        CLog::log.Clear();
    }

    void WriteImage(uint32_t version)
    {
        ASSERT_TRUE(platform::MakeDirs(firmwareDir));
        ASSERT_EQ(platform::WriteFileAtomically(firmwareDir + "/DeckXL.bcd",
                                                MakerImage(UnitIdentity::kModelIdXL, version, kImageSize)),
                  0);
    }

    // Raises `signal` and lets the event loop hand what the pipe holds to the window, as the program does.
    void Deliver(int signal)
    {
        ASSERT_EQ(raise(signal), 0);
        const std::vector<int> taken = signals.TakeSignals();
        EXPECT_EQ(taken, std::vector<int>{signal});
        for (size_t i = 0; i < taken.size(); ++i)
            run->controller.RequestQuit();
    }

    // Lets each step of the checks finish on the worker and go on on the main thread until they end.
    void FinishChecks()
    {
        while (run->controller.Checking()) {
            run->controller.JoinWorker();
            if (run->poster.RunQueued() == 0)
                break;
        }
    }
    // Starts the update and holds it in the wait after the end request, while the boot loader checks the
    // image: the download runs and its outcome is not yet known.
    void HoldAfterTheEndRequest()
    {
        clock.HoldAt([](uint64_t ms) { return ms == 4000; });
        run->controller.OnClickUpdate();
        FinishChecks();
        ASSERT_TRUE(clock.WaitUntilHeld());
        run->poster.RunQueued();
        ASSERT_EQ(run->view.Status(), kFinishing);
    }
    // Until the worker has ended and the main thread has nothing left to do.
    void Settle()
    {
        do
            run->controller.JoinWorker();
        while (run->poster.RunQueued() > 0);
    }
    // The window goes, then the program ends, which takes the downloader with it.
    void EndRun() { run.reset(); }

    // After the program has ended: the drivers are loaded, reloaded once if they were unloaded, and
    // the unit was closed as often as it was opened, and is out of its boot loader.
    void ExpectUnitLeftSafe(bool driversWereUnloaded)
    {
        const std::vector<Call> calls = drivers.Calls();
        EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::MLanAudio));
        EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio));
        EXPECT_EQ(CountCalls(calls, Call::Unload), driversWereUnloaded ? 2u : 0u);
        EXPECT_EQ(CountCalls(calls, Call::Load), driversWereUnloaded ? 3u : 0u) << "one reload: three loads";
        EXPECT_EQ(bus.Opens(), driversWereUnloaded ? 1 : 0);
        EXPECT_EQ(bus.Closes(), bus.Opens());
        EXPECT_FALSE(unit->InBootLoader());
        EXPECT_EQ(clock.CreatorSleeps(), 0u) << "the main thread never waits";
    }

    // A later start of the updater finds the unit and loads the image into it.
    void ExpectSecondRunUpdates()
    {
        ASSERT_EQ(run, nullptr);
        WriteImage(kImageVersion);
        run = std::make_unique<UpdaterRun>(firmwareDir);
        run->prompter.answers = {AlertAnswer::AlternateButton};  // "Restart later"
        run->controller.OnClickUpdate();
        Settle();
        EXPECT_EQ(run->view.Status(), kSucceeded);
        EXPECT_EQ(unit->FirmwareVersion(), kImageVersion);
        EXPECT_EQ(unit->FirmwareStore().size(), kImageSize);
        EndRun();
        EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio));
        EXPECT_EQ(bus.Closes(), bus.Opens());
    }

    bool UnitSawReset() const
    {
        const std::vector<platform::sim::SimBootTransfer> trace = unit->Trace();
        return std::any_of(trace.begin(), trace.end(), [](const platform::sim::SimBootTransfer& t) {
            return t.kind == platform::sim::SimBootTransfer::Write && t.addressLo == bootloader::kRequestAddress &&
                   t.bytes.size() > 6 && t.bytes[6] == bootloader::kCmdReset;
        });
    }

    ScratchDir scratch;
    std::string firmwareDir = scratch.Path() + "/firmware";
    RecordingClock clock;
    platform::ScopedClock useClock{clock};
    platform::sim::SimFireWireDevices simBus;
    CountingBus bus{simBus};
    platform::ScopedFireWireDevices useBus{bus};
    platform::sim::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers{drivers};
    platform::sim::SimRestart restart;
    platform::ScopedRestart useRestart{restart};
    platform::SignalPipe signals{SIGINT, SIGTERM, SIGHUP};
    std::shared_ptr<platform::sim::SimBootLoader> unit;
    std::unique_ptr<UpdaterRun> run = std::make_unique<UpdaterRun>(firmwareDir);
};

TEST_F(QuitOnSignal, AtStartUpEndsAtOnceTouchingNothing)
{
    ASSERT_TRUE(signals.Installed());
    Deliver(SIGTERM);
    EXPECT_EQ(run->view.closed, 1);
    EXPECT_TRUE(drivers.Calls().empty());
    EXPECT_TRUE(unit->Trace().empty());
    EndRun();
    ExpectUnitLeftSafe(false);
    ExpectSecondRunUpdates();
}

TEST_F(QuitOnSignal, AfterAStoppedAttemptEndsAtOnce)
{
    unit->SetModelId(0x15);
    run->controller.OnClickUpdate();
    FinishChecks();
    ASSERT_EQ(run->view.Status(), "Your hardware is not compatible with this updater");
    ASSERT_TRUE(run->view.updateEnabled);

    Deliver(SIGHUP);
    EXPECT_EQ(run->view.closed, 1);
    EndRun();
    ExpectUnitLeftSafe(true);
    unit->SetModelId(UnitIdentity::kModelIdXL);
    ExpectSecondRunUpdates();
}

TEST_F(QuitOnSignal, WhileTheUnitIsBeingOpenedFinishesTheOpenThenClosesItAndEnds)
{
    clock.HoldAt([](uint64_t) { return true; });
    run->controller.OnClickUpdate();
    ASSERT_TRUE(clock.WaitUntilHeld());
    // The wait runs with its text up and both buttons off.
    EXPECT_EQ(run->view.Status(), kOpening);
    EXPECT_EQ(run->view.buttonsWhenShown.back(), (Buttons{false, false}));
    EXPECT_FALSE(run->view.quitEnabled);

    Deliver(SIGINT);
    Deliver(SIGTERM);
    EXPECT_EQ(run->view.closeRequests, 0) << "the open goes on to its end first";
    clock.Release();
    Settle();

    EXPECT_EQ(run->view.statuses, (std::vector<std::string>{kInvitation, kOpening, kClosing}));
    EXPECT_EQ(run->view.closed, 1);
    EXPECT_TRUE(run->prompter.alerts.empty());
    EXPECT_TRUE(run->view.notices.empty());
    EXPECT_TRUE(unit->FirmwareStore().empty());
    EndRun();
    ExpectUnitLeftSafe(true);
    ExpectSecondRunUpdates();
}

struct QuestionCase {
    const char* name;
    std::function<void()> FakeUpdaterPrompter::*when;
    std::vector<std::string> statuses;  // after the invitation
};

void PrintTo(const QuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitAroundTheVersionQuestion : public QuitOnSignal, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuitAroundTheVersionQuestion, ClosesTheUnitAndEndsWithoutLoadingAnything)
{
    WriteImage(kUnitVersion);
    run->prompter.answers = {AlertAnswer::AlternateButton};  // "Update anyway", unless dismissed
    run->prompter.*GetParam().when = [this] { Deliver(SIGTERM); };
    run->controller.OnClickUpdate();
    Settle();

    std::vector<std::string> expected{kInvitation};
    expected.insert(expected.end(), GetParam().statuses.begin(), GetParam().statuses.end());
    EXPECT_EQ(run->view.statuses, expected);
    EXPECT_EQ(run->prompter.alerts.size(), 1u);
    EXPECT_FALSE(run->controller.UpdateInProgress());
    EXPECT_EQ(run->view.closed, 1);
    EXPECT_TRUE(unit->FirmwareStore().empty());
    EndRun();
    ExpectUnitLeftSafe(true);
    ExpectSecondRunUpdates();
}

INSTANTIATE_TEST_SUITE_P(
    QuitOnSignal, QuitAroundTheVersionQuestion,
    ::testing::Values(
        // The quit dismisses the question, which cancels the update.
        QuestionCase{"WhileItIsUp", &FakeUpdaterPrompter::duringAlert, {kOpening, kPreparing, kClosing, kCancelled}},
        QuestionCase{"JustAfterUpdateAnyway", &FakeUpdaterPrompter::afterAnswer, {kOpening, kPreparing, kClosing}}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

struct ClosingCase {
    const char* name;
    void (*arrange)(QuitOnSignal&, UpdaterRun&);
    std::string lastStatus;
};

void PrintTo(const ClosingCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitWhileClosing : public QuitOnSignal, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(QuitWhileClosing, AfterTheChecksLetsTheCloseFinishThenEnds)
{
    GetParam().arrange(*this, *run);
    run->controller.OnClickUpdate();
    run->controller.JoinWorker();
    // The next wait is the close's first.
    clock.HoldAt([](uint64_t) { return true; });
    run->poster.RunQueued();
    ASSERT_TRUE(clock.WaitUntilHeld());
    EXPECT_EQ(run->view.Status(), kClosing);
    EXPECT_EQ(run->view.buttonsWhenShown.back(), (Buttons{false, false}));

    Deliver(SIGTERM);
    EXPECT_EQ(run->view.closeRequests, 0);
    clock.Release();
    Settle();

    EXPECT_EQ(run->view.Status(), GetParam().lastStatus);
    EXPECT_EQ(run->view.closed, 1);
    EndRun();
    ExpectUnitLeftSafe(true);
    unit->SetModelId(UnitIdentity::kModelIdXL);
    ExpectSecondRunUpdates();
}

INSTANTIATE_TEST_SUITE_P(
    QuitOnSignal, QuitWhileClosing,
    ::testing::Values(
        ClosingCase{"AfterARefusal", [](QuitOnSignal& t, UpdaterRun&) { t.unit->SetModelId(0x15); },
                    "Your hardware is not compatible with this updater"},
        ClosingCase{"AfterSkipUpdate",
                    [](QuitOnSignal& t, UpdaterRun& run) {
                        t.WriteImage(kUnitVersion);
                        run.prompter.answers = {AlertAnswer::DefaultButton};
                    },
                    kCancelled}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

struct DownloadCase {
    const char* name;
    bool rejected;
    std::string status;
    uint32_t firmware;
};

void PrintTo(const DownloadCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitWhileTheDownloadRuns : public QuitOnSignal, public ::testing::WithParamInterface<DownloadCase> {
protected:
    ScopedEnv mStateHome{"XDG_STATE_HOME", scratch.File("state").c_str()};
};

TEST_P(QuitWhileTheDownloadRuns, IsRefusedThenCarriedOutOnceTheOutcomeIsShown)
{
    // Logs of earlier failed updates: one the user saved where the panel proposes it, and one saved
    // unasked in this very second. Neither may be replaced.
    const std::string folder = scratch.File("state/corvane-control-deck/");
    ASSERT_TRUE(platform::MakeDirs(folder));
    const std::string earlierLog = folder + kLogFileName;
    const std::string sameSecondLog = folder + "CorvaneDeckUpdater-20261216T030000Z.log";
    WriteAll(earlierLog, "an earlier update's log\n");
    WriteAll(sameSecondLog, "a log saved in the same second\n");
    const platform::WallClockSource wallClock = platform::SetWallClockSource([] { return int64_t{1797390000}; });
    const std::string savedLog = sameSecondLog + "-2";
    unit->SetRejectImage(GetParam().rejected);
    ASSERT_NO_FATAL_FAILURE(HoldAfterTheEndRequest());

    Deliver(SIGTERM);
    Deliver(SIGINT);
    Deliver(SIGHUP);
    EXPECT_EQ(run->view.notices, (std::vector<std::string>(3, kQuitRefused)));
    EXPECT_EQ(run->view.Status(), kFinishing);
    EXPECT_EQ(run->view.closeRequests, 0);
    EXPECT_EQ(run->prompter.dismissCalls, 0);
    clock.Release();
    Settle();

    // The update ran to its end and its outcome was shown; then the program ended, asking nothing.
    EXPECT_EQ(run->view.Status(), GetParam().status);
    EXPECT_EQ(run->view.notices.back(), "");
    EXPECT_TRUE(run->prompter.alerts.empty()) << "no restart question";
    EXPECT_TRUE(run->prompter.savePanels.empty()) << "no save panel";
    EXPECT_EQ(restart.Requests(), 0u);
    EXPECT_EQ(run->view.closed, 1);
    EXPECT_EQ(unit->FirmwareVersion(), GetParam().firmware);
    // A failed update's log is kept in the folder the save panel would have proposed, under a name
    // no file had.
    platform::SetWallClockSource(wallClock);
    if (GetParam().rejected) {
        const std::string text = ReadAll(savedLog);
        EXPECT_NE(text.find("download failed"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(kLogTrailer)) << text;
    } else {
        EXPECT_FALSE(std::filesystem::exists(savedLog));
    }
    EXPECT_EQ(ReadAll(earlierLog), "an earlier update's log\n");
    EXPECT_EQ(ReadAll(sameSecondLog), "a log saved in the same second\n");
    EndRun();
    ExpectUnitLeftSafe(true);
    unit->SetRejectImage(false);
    ExpectSecondRunUpdates();
}

INSTANTIATE_TEST_SUITE_P(
    QuitOnSignal, QuitWhileTheDownloadRuns,
    ::testing::Values(DownloadCase{"Succeeding", false, kSucceeded, kImageVersion},
                      DownloadCase{"RejectedByTheUnit", true, kFailed, kUnitVersion}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// What lies where the log of a failed update that a quit waited on is saved unasked: at its first names in
// the state folder, or in the state folder's place. "home" is a folder of the user's that links point into.
struct UnaskedLogCase {
    const char* name;
    void (*arrange)(const std::string& state, const std::string& home);
    const char* savedAs;   // the log's name in the state folder; null when it is not saved
    const char* why;       // when it is not saved, what standard error says after the folder and ": "
    bool readOnly = false;   // the state folder may not be written
    bool noHome = false;     // neither XDG_STATE_HOME nor a home folder
    bool needsRoot = false;  // the state folder's place is another user's, seen by root's updater, which
                             // keeps the log in its own home's state folder instead
};

void PrintTo(const UnaskedLogCase& c, std::ostream* os)
{
    *os << c.name;
}

namespace {

constexpr const char* kFirstLogName = "CorvaneDeckUpdater-20261216T030000Z.log";

std::vector<std::string> UpdaterLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("corvane-deck-updater: "))
            lines.push_back(line);
    }
    return lines;
}

} // namespace

class QuitBeforeAFailedDownloadEnds : public QuitOnSignal, public ::testing::WithParamInterface<UnaskedLogCase> {
protected:
    ScopedEnv mStateHome{"XDG_STATE_HOME", scratch.File("state").c_str()};
};

TEST_P(QuitBeforeAFailedDownloadEnds, KeepsTheLogInANewFileOfTheStateFolderAndSaysWhere)
{
    const UnaskedLogCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const std::string stateHome = scratch.File("state");
    const std::string state = stateHome + "/corvane-control-deck";
    const std::string home = scratch.File("home");
    ASSERT_TRUE(platform::MakeDirs(state));
    ASSERT_TRUE(platform::MakeDirs(home + "/Music/album"));
    WriteAll(home + "/notes.txt", "the user's notes\n");
    c.arrange(state, home);
    if (c.readOnly) {
        ASSERT_EQ(::chmod(state.c_str(), 0555), 0);
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);   // nobody may reach the folder, not write it
    }
    std::optional<ScopedEnv> noStateHome, noHomeVariable, rootsHome;
    const std::string rootsState = scratch.File("roots-home/.local/state/corvane-control-deck");
    if (c.needsRoot)
        rootsHome.emplace("HOME", scratch.File("roots-home").c_str());
    platform::HomeLookup homeLookup = nullptr;
    if (c.noHome) {
        noStateHome.emplace("XDG_STATE_HOME", nullptr);
        noHomeVariable.emplace("HOME", nullptr);
        homeLookup = platform::SetHomeLookup([] { return std::string(); });
    }
    const auto homeBefore = FolderSnapshot(home);
    const auto stateBefore = FolderSnapshot(stateHome);
    const platform::WallClockSource wallClock = platform::SetWallClockSource([] { return int64_t{1797390000}; });
    unit->SetRejectImage(true);
    ASSERT_NO_FATAL_FAILURE(HoldAfterTheEndRequest());
    Deliver(SIGTERM);
    clock.Release();
    testing::internal::CaptureStderr();
    {
        AsNobodyOnThisThread asNobody(c.readOnly);
        Settle();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    platform::SetWallClockSource(wallClock);
    if (c.noHome)
        platform::SetHomeLookup(homeLookup);
    ASSERT_EQ(run->view.Status(), kFailed);
    ASSERT_EQ(run->view.closed, 1);

    auto stateAfter = FolderSnapshot(stateHome);
    std::string line;
    if (c.needsRoot) {
        const std::string text = ReadAll(rootsState + "/" + kFirstLogName);
        EXPECT_NE(text.find("download failed"), std::string::npos) << text;
        line = "corvane-deck-updater: the failed update's log was saved to " + rootsState + "/" + kFirstLogName;
    } else if (c.savedAs) {
        const std::string saved = std::string("corvane-control-deck/") + c.savedAs;
        const std::string text = stateAfter[saved];
        EXPECT_TRUE(text.starts_with("file holding ")) << text;
        EXPECT_NE(text.find("download failed"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(kLogTrailer)) << text;
        stateAfter.erase(saved);
        line = "corvane-deck-updater: the failed update's log was saved to " + state + "/" + c.savedAs;
    } else if (c.noHome) {
        line = "corvane-deck-updater: the failed update's log could not be saved: there is no home folder to "
               "keep it in";
    } else {
        line = "corvane-deck-updater: the failed update's log could not be saved in " + state + ": " + c.why;
    }
    // Besides the log, nothing was made or changed: no temporary, no file at or beside a link's target.
    EXPECT_EQ(stateAfter, stateBefore);
    EXPECT_EQ(FolderSnapshot(home), homeBefore);
    EXPECT_EQ(UpdaterLines(said), std::vector<std::string>{line}) << said;
    EndRun();
    ExpectUnitLeftSafe(true);
}

INSTANTIATE_TEST_SUITE_P(
    QuitOnSignal, QuitBeforeAFailedDownloadEnds,
    ::testing::Values(
        UnaskedLogCase{"NothingThere", [](const std::string&, const std::string&) {}, kFirstLogName, nullptr},
        UnaskedLogCase{"AFile",
                       [](const std::string& state, const std::string&) {
                           WriteAll(state + "/" + kFirstLogName, "a log saved in the same second\n");
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"ALinkToNothing",
                       [](const std::string& state, const std::string& home) {
                           std::filesystem::create_symlink(home + "/nothing", state + "/" + kFirstLogName);
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"ALinkToAFileOfTheUsers",
                       [](const std::string& state, const std::string& home) {
                           std::filesystem::create_symlink(home + "/notes.txt", state + "/" + kFirstLogName);
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"ALinkLoop",
                       [](const std::string& state, const std::string&) {
                           std::filesystem::create_symlink("loop", state + "/" + kFirstLogName);
                           std::filesystem::create_symlink(kFirstLogName, state + "/loop");
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"ALinkToAFolder",
                       [](const std::string& state, const std::string& home) {
                           std::filesystem::create_directory_symlink(home + "/Music", state + "/" + kFirstLogName);
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"AFolder",
                       [](const std::string& state, const std::string&) {
                           ASSERT_TRUE(platform::MakeDirs(state + "/" + kFirstLogName + "/inner"));
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"AFIFO",
                       [](const std::string& state, const std::string&) {
                           ASSERT_EQ(::mkfifo((state + "/" + kFirstLogName).c_str(), 0600), 0);
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-2", nullptr},
        UnaskedLogCase{"LinksAtTwoNames",
                       [](const std::string& state, const std::string& home) {
                           std::filesystem::create_symlink(home + "/notes.txt", state + "/" + kFirstLogName);
                           std::filesystem::create_symlink(home + "/nothing", state + "/" + kFirstLogName + "-2");
                       },
                       "CorvaneDeckUpdater-20261216T030000Z.log-3", nullptr},
        UnaskedLogCase{"EveryNameTaken",
                       [](const std::string& state, const std::string&) {
                           WriteAll(state + "/" + kFirstLogName, "taken\n");
                           for (int k = 2; k <= 100; ++k)
                               WriteAll(state + "/" + kFirstLogName + "-" + std::to_string(k), "taken\n");
                       },
                       nullptr,
                       "CorvaneDeckUpdater-20261216T030000Z.log and every name the updater tries after it are "
                       "taken"},
        UnaskedLogCase{"AReadOnlyStateFolder", [](const std::string&, const std::string&) {}, nullptr,
                       "Permission denied", true},
        UnaskedLogCase{"AFileInTheStateFolderPlace",
                       [](const std::string& state, const std::string&) {
                           std::filesystem::remove(state);
                           WriteAll(state, "not a folder\n");
                       },
                       nullptr, "Not a directory"},
        UnaskedLogCase{"NoHomeFolder", [](const std::string&, const std::string&) {}, nullptr, nullptr, false, true},
        // Root's updater with another user's state folder uses nothing in it, and keeps the log in root's own.
        UnaskedLogCase{"NothingInAnotherUsersStateFolder",
                       [](const std::string& state, const std::string&) {
                           std::filesystem::remove(state);
                           const std::string stateHome = std::filesystem::path(state).parent_path().string();
                           ASSERT_EQ(::chown(stateHome.c_str(), 65534, 65534), 0);
                       },
                       nullptr, nullptr, false, false, true}),
    [](const ::testing::TestParamInfo<UnaskedLogCase>& info) { return std::string(info.param.name); });

TEST_F(QuitOnSignal, WhileTheRestartQuestionIsUpDismissesItAndEnds)
{
    run->prompter.duringAlert = [this] { Deliver(SIGINT); };
    run->prompter.answers = {AlertAnswer::DefaultButton};
    run->controller.OnClickUpdate();
    Settle();

    EXPECT_EQ(run->view.Status(), kSucceeded);
    EXPECT_EQ(run->prompter.dismissCalls, 1);
    EXPECT_EQ(restart.Requests(), 0u) << "dismissed, not answered";
    EXPECT_EQ(run->view.closed, 1);
    EndRun();
    ExpectUnitLeftSafe(true);
    ExpectSecondRunUpdates();
}

TEST_F(QuitOnSignal, WhileTheWorkerClosesAfterAFailedDownloadEndsOnceTheCloseIsDone)
{
    // The save panel opens in the state folder, made for it: a scratch one, never the tester's own.
    ScopedEnv stateHome("XDG_STATE_HOME", scratch.File("state").c_str());
    unit->SetHaltFails(true);
    // The first close wait once the download has begun: the worker's, after its finished message.
    clock.HoldAt([this](uint64_t ms) { return ms == 1000 && UnitSawReset(); });
    run->controller.OnClickUpdate();
    FinishChecks();
    ASSERT_TRUE(clock.WaitUntilHeld());
    run->poster.RunQueued();
    ASSERT_EQ(run->view.Status(), kFailed);
    ASSERT_EQ(run->prompter.savePanels.size(), 1u);

    Deliver(SIGTERM);
    EXPECT_EQ(run->view.closed, 1) << "the window goes at once";
    EXPECT_FALSE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio)) << "still closing";
    clock.Release();
    EndRun();
    ExpectUnitLeftSafe(true);
    unit->SetHaltFails(false);
    ExpectSecondRunUpdates();
}

TEST_F(QuitOnSignal, WhileUpdateCancelledIsShownEndsAtOnce)
{
    WriteImage(kUnitVersion);
    run->prompter.answers = {AlertAnswer::DefaultButton};
    run->controller.OnClickUpdate();
    Settle();
    ASSERT_EQ(run->view.Status(), kCancelled);
    EXPECT_EQ(run->view.closeRequests, 0) << "readable until the user quits";

    Deliver(SIGTERM);
    EXPECT_EQ(run->view.closed, 1);
    EndRun();
    ExpectUnitLeftSafe(true);
    ExpectSecondRunUpdates();
}
