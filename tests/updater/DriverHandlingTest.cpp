/*
 * Drives a MacDownloader against a simulated bus, driver control and clock, and checks which
 * driver calls, waits and log lines come out and in what order. Opening asks for rights, then
 * looks up and unloads the mLAN driver and after it the FireWire audio driver; closing loads
 * whatever that open unloaded, in reverse order. The simulators keep recording across calls, so a
 * test that opens and then closes clears the records in between to see the close alone. Several
 * tests break one step and check that the drivers still end up loaded.
 */
#include "sim/SimDriverControl.h"
#include "updater/MacDownloader.h"

#include "UpdaterFixture.h"
#include "protocol/Identity.h"

#include <atomic>
#include <chrono>
#include <thread>

using platform::DriverLoadMode;
using platform::FireWireAudioDriver;
using Call = platform::sim::SimDriverControl::Call;

namespace {

const Call kAskRights{Call::RequestRights};
const Call kFindMLan{Call::Installed, FireWireAudioDriver::MLanAudio};
const Call kFindFw{Call::Installed, FireWireAudioDriver::FireWireAudio};
const Call kUnloadMLan{Call::Unload, FireWireAudioDriver::MLanAudio};
const Call kUnloadFw{Call::Unload, FireWireAudioDriver::FireWireAudio};
const Call kLoadFw{Call::Load, FireWireAudioDriver::FireWireAudio, DriverLoadMode::Plain};
// A close loads FireWire audio twice, first plainly and then with matching started, while mLAN
// gets a single plain load. The expected lists therefore hold three loads for two drivers.
const Call kLoadFwMatching{Call::Load, FireWireAudioDriver::FireWireAudio, DriverLoadMode::StartMatching};
const Call kLoadMLan{Call::Load, FireWireAudioDriver::MLanAudio, DriverLoadMode::Plain};

} // namespace

class DriverHandling : public SimWorld {
protected:
    // Being a member of the derived class, it is built after SimWorld and destroyed before it, so
    // a destructor that still has drivers to load finds the simulators alive.
    MacDownloader downloader;
};

TEST_F(DriverHandling, OpeningUnloadsBothDriversAndClosingLoadsThemAgain)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kAskRights, kFindMLan, kUnloadMLan, kFindFw, kUnloadFw}));
    EXPECT_FALSE(drivers.IsLoaded(FireWireAudioDriver::MLanAudio));
    EXPECT_FALSE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio));
    // The 2000 belongs to the mLAN unload and the two 1000s to FireWire audio: without mLAN,
    // AMissingDriverIsSkippedWithItsWaits sees just 1000, 1000.
    EXPECT_EQ(clock.SleepsMs(), (std::vector<uint64_t>{2000, 1000, 1000}));

    clock.Forget();
    drivers.ClearCalls();
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    // FireWire audio comes back before mLAN, the reverse of the unload order. In the waits below,
    // the first two 1000s make up the device's 2 s.
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kLoadFw, kLoadFwMatching, kLoadMLan}));
    // At least 2 s for the device, then 1 s, 2 s and 2 s for the drivers.
    EXPECT_EQ(clock.SleepsMs(), (std::vector<uint64_t>{1000, 1000, 1000, 2000, 2000}));
    EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::MLanAudio));
    EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio));
    EXPECT_TRUE(CLog::log.Lines().empty());
}

TEST_F(DriverHandling, RefusedRightsUnloadNothing)
{
    drivers.SetRightsAnswer(platform::AdminRights::Refused);
    EXPECT_EQ(downloader.OpenAndAuthorize(), kSWDownloadNoRights);
    EXPECT_EQ(drivers.Calls(), std::vector<Call>{kAskRights});
    EXPECT_TRUE(clock.SleepsMs().empty());
    EXPECT_EQ(CLog::log.Lines(),
              std::vector<std::string>{"bool MacDownloader::AuthorizeUser() : administrator rights refused\n"});

    // Nothing was unloaded, so the close has nothing to load, yet it still reports success.
    drivers.ClearCalls();
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_TRUE(drivers.Calls().empty());
}

TEST_F(DriverHandling, TheUserIsAskedOnce)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    downloader.CloseAndDeAuthorize();
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_TRUE(downloader.AuthorizeUser());
    // The calls are not cleared anywhere in this test, so the count covers both opens and the
    // direct AuthorizeUser. The grant has to survive the close in between.
    const auto calls = drivers.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kAskRights), 1);
}

TEST_F(DriverHandling, AMissingDriverIsSkippedWithItsWaits)
{
    drivers.SetInstalled(FireWireAudioDriver::MLanAudio, false);
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kAskRights, kFindMLan, kFindFw, kUnloadFw}));
    EXPECT_EQ(clock.SleepsMs(), (std::vector<uint64_t>{1000, 1000}));

    // The close goes by what the open unloaded, so the mLAN driver that was not found is not
    // loaded either.
    drivers.ClearCalls();
    downloader.CloseAndDeAuthorize();
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kLoadFw, kLoadFwMatching}));
}

TEST_F(DriverHandling, APartialUnloadPutsBackWhatWasUnloaded)
{
    // mLAN is unloaded first, so it is already gone when FireWire audio fails. The open then loads
    // mLAN alone, as FireWire audio never left, and returns kSWDownloadNoRights although the
    // rights were granted.
    drivers.FailUnload(FireWireAudioDriver::FireWireAudio, platform::DriverResult::Failed);
    EXPECT_EQ(downloader.OpenAndAuthorize(), kSWDownloadNoRights);
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kAskRights, kFindMLan, kUnloadMLan, kFindFw, kUnloadFw, kLoadMLan}));
    EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::MLanAudio));
    EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio));
    EXPECT_TRUE(downloader.DriversLoaded());
    EXPECT_FALSE(downloader.IsOpen());
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{"bool MacDownloader::UnloadFirewireLibrary() : unloading "
                                                          "the FireWire audio driver failed (failed)\n"});

    // The failed open has already restored the drivers, so a later close must not load mLAN a
    // second time.
    drivers.ClearCalls();
    downloader.CloseAndDeAuthorize();
    EXPECT_TRUE(drivers.Calls().empty());
}

TEST_F(DriverHandling, ADriverThatWasNotLoadedIsNotLoadedAfterwards)
{
    // NotLoaded, unlike Failed, does not stop the open. It does keep mLAN out of the set that the
    // close loads.
    drivers.FailUnload(FireWireAudioDriver::MLanAudio, platform::DriverResult::NotLoaded);
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    drivers.ClearCalls();
    downloader.CloseAndDeAuthorize();
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kLoadFw, kLoadFwMatching}));
}

TEST_F(DriverHandling, ReloadFailuresAreLoggedAndTheRestStillLoaded)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    drivers.FailLoad(FireWireAudioDriver::FireWireAudio, platform::DriverResult::Failed);
    drivers.ClearCalls();
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    // The failure stops neither the matching load nor mLAN, and the two FireWire audio loads leave
    // a single log line.
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kLoadFw, kLoadFwMatching, kLoadMLan}));
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{"bool MacDownloader::ReloadFirewireLibrary() : loading the "
                                                          "FireWire audio driver failed (failed)\n"});
    EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::MLanAudio));
}

TEST_F(DriverHandling, ClosingAClosedUnitWithLoadedDriversDoesNothing)
{
    EXPECT_TRUE(downloader.Close());
    EXPECT_TRUE(clock.SleepsMs().empty());
    EXPECT_TRUE(drivers.Calls().empty());
}

TEST_F(DriverHandling, TheDestructorLoadsTheDriversAgain)
{
    {
        MacDownloader leaving;
        ASSERT_EQ(leaving.OpenAndAuthorize(), kSWDownloadSuccess);
        // Clearing inside the block leaves only the destructor's calls to be checked after the
        // brace. The fixture's own downloader is never opened here and adds none.
        drivers.ClearCalls();
    }
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kLoadFw, kLoadFwMatching, kLoadMLan}));
}

TEST_F(DriverHandling, TwoClosesAtOnceLoadTheDriversOnce)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    drivers.ClearCalls();
    // Virtual waits that still hand the processor over, so the two closes overlap.
    struct YieldingClock final : platform::Clock {
        uint64_t NowUs() const override { return now.load(); }
        void SleepUs(uint64_t us) override
        {
            now += us;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Atomic because both closing threads can sleep on this clock at the same time.
        std::atomic<uint64_t> now{0};
    } yielding;
    platform::ScopedClock useYielding(yielding);
    std::thread worker([this] { downloader.CloseAndDeAuthorize(); });
    downloader.Close();
    // Joining first means both closes have finished before the calls are read, and the worker is
    // done with the clock before it goes out of scope. Either thread may do the loading; the list
    // must hold one set of loads, not two.
    worker.join();
    EXPECT_EQ(drivers.Calls(), (std::vector<Call>{kLoadFw, kLoadFwMatching, kLoadMLan}));
    EXPECT_FALSE(downloader.IsOpen());
}

TEST_F(DriverHandling, OpenFailures)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        SWDownloadError result;
    } cases[] = {
        {"the interface cannot be made", [this] { bus.SetCreateResult(kIOReturnError); }, kSWDownloadOpenFailed},
        {"the interface cannot be opened", [this] { bus.SetOpenResult(kIOReturnError); }, kSWDownloadOpenFailed},
        {"the boot-information block cannot be read",
         [this] {
             // Only transfers to this one address time out, so the open gets past creating and
             // opening the interface before it fails.
             unit->SetFault([](const platform::sim::SimBootTransfer& t) {
                 return t.addressLo == 0xC8020000 ? kIOReturnTimeout : kIOReturnSuccess;
             });
         },
         kSWDownloadNoBootInfo},
    };
    for (const Case& c : cases) {
        c.script();
        drivers.ClearCalls();
        EXPECT_EQ(downloader.OpenAndAuthorize(), c.result) << c.name;
        EXPECT_FALSE(downloader.IsOpen()) << c.name;
        EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio)) << c.name;
        EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::MLanAudio)) << c.name;
        // All three faults are undone whichever case ran. Otherwise the create failure of the
        // first case would still be active in the second and hide the open failure being tested.
        bus.SetCreateResult(kIOReturnSuccess);
        bus.SetOpenResult(kIOReturnSuccess);
        unit->SetFault(nullptr);
    }
}

TEST_F(DriverHandling, NoUnitOnTheBusIsAFailedOpen)
{
    platform::sim::SimFireWireDevices empty;
    // Replaces the fixture's bus while in scope, and is declared after the empty bus so that it is
    // gone before that bus is destroyed.
    platform::ScopedFireWireDevices useEmpty(empty);
    MacDownloader lonely;
    EXPECT_EQ(lonely.CountCorvanes(), 0);
    EXPECT_EQ(lonely.OpenAndAuthorize(), kSWDownloadOpenFailed);
    EXPECT_TRUE(drivers.IsLoaded(FireWireAudioDriver::FireWireAudio));
}

TEST_F(DriverHandling, TransfersCarryTheBusGenerationOfTheOpen)
{
    // Set before the open, since the open is where the downloader picks up the generation its
    // later transfers carry.
    bus.SetBusGeneration(7);
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    uint8_t block[104];
    const platform::FireWireAddress bootInfo{0, 0xFFFF, 0xC8020000};
    EXPECT_EQ(downloader.Read(bootInfo, block, sizeof block, true), kIOReturnSuccess);
    downloader.CloseAndDeAuthorize();
    EXPECT_EQ(downloader.Read(bootInfo, block, sizeof block, false), kIOReturnError) << "no device";
}

TEST_F(DriverHandling, TheModelAndVersionComeFromTheBootInformationBlock)
{
    ScratchDir dir;
    // The version written here is the one expected back from GetDeviceSoftwareVersion, so the test
    // stops if the file cannot be written.
    ASSERT_TRUE(platform::sim::WriteFirmwareVersionFile(dir.Path(), 0x02000000));
    platform::sim::SimFireWireDevices slBus;
    slBus.AddUnit(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldSL, 7), dir.Path());
    platform::ScopedFireWireDevices useSl(slBus);
    MacDownloader sl;
    ASSERT_EQ(sl.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_EQ(sl.GetHardwareModelID(), 0x14u);
    EXPECT_EQ(sl.GetDeviceSoftwareVersion(), 0x02000000u);
    EXPECT_EQ(sl.Sequence(), 1);
}
