// The updater's hand-over of the unit on the Linux backend: the real driver control and helper over a
// sysfs testbed, with pkexec and the kernel faked, and the unit on the simulated bus.
#include "../../updater/UpdaterFixture.h"
#include "SysfsTestbed.h"
#include "platform/linux/DriverHelper.h"
#include "platform/linux/FireWireSysfs.h"
#include "platform/linux/SysfsDriverControl.h"
#include "protocol/Identity.h"
#include "updater/MacDownloader.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

namespace fs = std::filesystem;
namespace lb = platform::linux_backend;

namespace {

// Stand-ins that exist, so rights can be asked for; the fake below runs in their place.
constexpr const char* kPkexec = "/bin/true";
constexpr const char* kHelper = "/bin/false";
constexpr int kPkexecDismissed = 126;
using Calls = std::vector<std::vector<std::string>>;

// pkexec granting or refusing, and the helper run in its place against a fake of the kernel's driver
// core. The kernel carries out each write to one of these files as one request before the write
// returns (the bind, unbind and drivers_probe entries of Documentation/ABI/testing/sysfs-bus-pci,
// which the driver core gives every bus; drivers/base/bus.c): so the fake acts on every write.
class FakePkexecAndKernel final : public lb::CommandRunner, public lb::AttributeWriter {
public:
    explicit FakePkexecAndKernel(SysfsTestbed& bed) : mBed(bed) {}

    int Run(const std::vector<std::string>& argv) override
    {
        calls.push_back(argv);
        if (refuse)
            return kPkexecDismissed;
        mWritesBeforeSignal = calls.size() - 1 == signalledCall ? signalAfterWrites : -1;
        std::vector<std::string_view> args(argv.begin() + 2, argv.end());
        const int status = lb::RunDriverHelper(mBed.SysDir(), args, stderr, *this);
        // pkexec becomes the helper (it execs it: polkit's src/programs/pkexec.c), so the signal that ends
        // the helper (its default action, signal(7)) ends the process the runner waits for.
        const bool signalled = std::exchange(mWritesBeforeSignal, -1) == 0;
        return signalled ? lb::EndedBySignal(SIGINT) : status;
    }

    int Write(const std::string& path, std::string_view text) override
    {
        // Ended by the signal: nothing more reaches the kernel.
        if (mWritesBeforeSignal == 0)
            return EINTR;
        if (mWritesBeforeSignal > 0)
            --mWritesBeforeSignal;
        // A file the test broke refuses the write before the kernel sees it.
        if (const int error = lb::WriteExistingFile(path, text); error != 0)
            return error;
        // The device is looked up by name on the bus, a trailing newline allowed (bus_find_device_by_name,
        // sysfs_streq); none: ENODEV.
        std::string device(text);
        if (device.ends_with('\n'))
            device.pop_back();
        if (device.empty() || !fs::exists(mBed.SysDir() + "/bus/firewire/devices/" + device))
            return ENODEV;
        const std::string bound = BoundTo(device);
        const auto match = matches.find(device);
        const std::string taker = match == matches.end() ? std::string() : match->second;
        const fs::path file(path);
        if (file == fs::path(mBed.SysDir()) / "bus/firewire/drivers_probe") {
            // drivers_probe_store: a device without a driver is offered to every driver of the bus; none
            // taking it is no error, and a bound device stays as it is.
            if (bound.empty() && !taker.empty())
                mBed.SetDriver(device, taker);
            return 0;
        }
        const std::string driver = file.parent_path().filename();
        const bool driverFile = file.parent_path().parent_path() == fs::path(mBed.SysDir()) / "bus/firewire/drivers";
        if (driverFile && file.filename() == "unbind") {
            // unbind_store: only a device bound to this very driver is released; else ENODEV.
            if (bound != driver)
                return ENODEV;
            mBed.SetDriver(device, "");
            return 0;
        }
        if (driverFile && file.filename() == "bind") {
            // bind_store: a driver that does not match the device refuses it (ENODEV); a device that has
            // a driver already is busy (EBUSY).
            if (taker != driver)
                return ENODEV;
            if (!bound.empty())
                return EBUSY;
            mBed.SetDriver(device, driver);
            return 0;
        }
        ADD_FAILURE() << "the helper wrote " << text << " to " << path;
        return EINVAL;
    }

    // The driver's folder that a unit's "driver" link names; empty when it has none.
    std::string BoundTo(const std::string& unit) const
    {
        const fs::path link = fs::path(mBed.SysDir()) / "bus/firewire/devices" / unit / "driver";
        std::error_code none;
        return fs::read_symlink(link, none).filename();
    }

    bool refuse = false;
    // The helper run of this call (an index into `calls`) is ended by a signal, which a Ctrl-C in the
    // updater's terminal sends it too, after this many of its writes went through.
    size_t signalledCall = SIZE_MAX;
    int signalAfterWrites = 0;
    Calls calls;
    // The driver that takes a unit when the kernel matches it (driver_match_device); a unit not listed
    // is taken by none.
    std::map<std::string, std::string> matches;

private:
    SysfsTestbed& mBed;
    int mWritesBeforeSignal = -1;
};

class UpdaterOnLinux : public SimWorld {
protected:
    UpdaterOnLinux()
    {
        const uint64_t guid = platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042);
        guidText = lb::FormatGuidArgument(guid);
        bed.AddNode("fw1", guid);
        bed.AddUnit("fw1.0", "snd-fw-audio");
        pkexec.matches = {{"fw1.0", "snd-fw-audio"}};
    }

    bool Bound(const std::string& unit) { return !pkexec.BoundTo(unit).empty(); }
    std::vector<std::string> Request(const char* verb, const std::string& guid = {})
    {
        return {kPkexec, kHelper, verb, guid.empty() ? guidText : guid};
    }

    SysfsTestbed bed;
    std::string guidText;
    FakePkexecAndKernel pkexec{bed};
    lb::SysfsDriverControl control{{bed.SysDir(), kPkexec, kHelper}, pkexec};
    platform::ScopedDriverControl useControl{control};
    MacDownloader downloader;
};

TEST_F(UpdaterOnLinux, TheUnitIsUnboundForTheUpdateAndBoundBackAfterIt)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_FALSE(Bound("fw1.0"));
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_TRUE(Bound("fw1.0"));
    EXPECT_EQ(pkexec.calls, (Calls{Request("unbind"), Request("bind")}));
    EXPECT_TRUE(CLog::log.Lines().empty());
}

TEST_F(UpdaterOnLinux, ANodeWithOnlyOneOfItsUnitsBoundIsUnboundToo)
{
    // A second unit directory that no driver took when the unit was plugged in, nor takes now.
    bed.AddUnit("fw1.1", "");
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_FALSE(Bound("fw1.0"));
    EXPECT_FALSE(Bound("fw1.1"));
    EXPECT_EQ(pkexec.calls, Calls{Request("unbind")});

    // After the update the driver has its unit back; the other stays as it was, and is no failure.
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.BoundTo("fw1.0"), "snd-fw-audio");
    EXPECT_FALSE(Bound("fw1.1"));
    EXPECT_EQ(pkexec.calls, (Calls{Request("unbind"), Request("bind")}));
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});
    EXPECT_TRUE(downloader.DriversLoaded());

    // A second update hands the unit over and back the same way.
    pkexec.calls.clear();
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.BoundTo("fw1.0"), "snd-fw-audio");
    EXPECT_EQ(pkexec.calls, (Calls{Request("unbind"), Request("bind")}));
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});
}

// One more unit device beside fw1.0 (which snd-fw-audio holds before the update and takes back after it):
// the driver it has before, the one the kernel gives it when asked to match it, and the driver it has
// during the update and after it.
struct ReloadRow {
    const char* what;
    const char* unit;
    const char* before;
    const char* taker;
    const char* during;
    const char* after;
    bool failed;   // the reload is logged as failed
};

void PrintTo(const ReloadRow& row, std::ostream* out)
{
    *out << row.what;
}

class UpdaterOnLinuxReload : public UpdaterOnLinux, public ::testing::WithParamInterface<ReloadRow> {};

TEST_P(UpdaterOnLinuxReload, OnlyWhatTheHandOverTookIsBoundBackAndChecked)
{
    const ReloadRow& row = GetParam();
    const std::string node = std::string(row.unit).substr(0, std::string(row.unit).find('.'));
    if (node != "fw1")
        bed.AddNode(node, platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0043));
    bed.AddUnit(row.unit, row.before);
    if (*row.taker)
        pkexec.matches[row.unit] = row.taker;

    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_FALSE(Bound("fw1.0"));
    EXPECT_EQ(pkexec.BoundTo(row.unit), row.during);
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.BoundTo("fw1.0"), "snd-fw-audio");
    EXPECT_EQ(pkexec.BoundTo(row.unit), row.after);
    EXPECT_EQ(pkexec.calls, (Calls{Request("unbind"), Request("bind")}));
    const std::vector<std::string> failure = {"bool MacDownloader::ReloadFirewireLibrary() : loading the FireWire "
                                              "audio driver failed (failed)\n"};
    EXPECT_EQ(CLog::log.Lines(), row.failed ? failure : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdaterOnLinuxReload,
    ::testing::Values(
        ReloadRow{"a unit its driver does not take back is a failure", "fw1.1", "snd-second", "", "", "", true},
        ReloadRow{"a unit of another driver comes back to it", "fw1.1", "snd-second", "snd-second", "", "snd-second",
                  false},
        ReloadRow{"two units of one driver both go and both come back", "fw1.1", "snd-fw-audio", "snd-fw-audio", "",
                  "snd-fw-audio", false},
        ReloadRow{"another unit's node with no driver stays as it was", "fw2.0", "", "", "", "", false},
        ReloadRow{"another unit's node with no driver stays so though a driver would take it", "fw2.0", "",
                  "snd-fw-audio", "", "", false}));

TEST_F(UpdaterOnLinux, AUnitBackUnderAnotherNodeNameIsCheckedByItsUnitDirectories)
{
    bed.AddUnit("fw1.1", "");
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    // The unit left the bus during the update and came back as fw3; the kernel matched its units as
    // it added them (the driver was never unloaded, only its units unbound).
    bed.RemoveDevice("fw1.1");
    bed.RemoveDevice("fw1.0");
    bed.RemoveDevice("fw1");
    bed.AddNode("fw3", platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042));
    bed.AddUnit("fw3.0", "snd-fw-audio");
    bed.AddUnit("fw3.1", "");
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.calls, Calls{Request("unbind")});
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});
}

TEST_F(UpdaterOnLinux, AUnitNotGivenBackIsStillOwedAtTheNextUpdate)
{
    bed.AddUnit("fw1.1", "snd-second");
    const std::vector<std::string> failure = {"bool MacDownloader::ReloadFirewireLibrary() : loading the FireWire "
                                              "audio driver failed (failed)\n"};
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        CLog::log.Clear();
        ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
        EXPECT_TRUE(downloader.CloseAndDeAuthorize());
        EXPECT_FALSE(Bound("fw1.1"));
        EXPECT_EQ(CLog::log.Lines(), failure);
    }
    // Once its driver takes it again, the next reload gives it back.
    pkexec.matches["fw1.1"] = "snd-second";
    CLog::log.Clear();
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.BoundTo("fw1.1"), "snd-second");
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});
}

// Two updates in a row over fw1.0 (and fw2.0 on a second node, when asked for), with what goes wrong in
// the first and what the user does between them; then what was asked for and which units are bound
// after each. The kernel's driver takes each unit whenever it matches it, but fw1.0 during the first
// update in the rows where it is not taken back.
struct GiveBackRow {
    const char* what;
    bool secondNode;
    int signalledCall;       // in the first update, the helper run that a signal ends; -1: none
    int signalAfterWrites;   // and after how many of its writes
    bool takenBackInFirst;
    const char* userUnbinds;   // between the updates; "" for nothing
    bool firstFails;           // the first hand-over fails, so that update stops
    std::vector<std::string> firstCalls;   // "unbind 0042": the verb and the GUID's last four digits
    const char* boundAfterFirst;
    std::vector<std::string> secondCalls;
    const char* boundAfterSecond;
};

void PrintTo(const GiveBackRow& row, std::ostream* out)
{
    *out << row.what;
}

class UpdaterOnLinuxGiveBack : public UpdaterOnLinux, public ::testing::WithParamInterface<GiveBackRow> {
protected:
    std::vector<std::string> Asked() const
    {
        std::vector<std::string> asked;
        for (const std::vector<std::string>& call : pkexec.calls)
            asked.push_back(call[2] + " " + call[3].substr(12));
        return asked;
    }
    std::string BoundNow()
    {
        std::string bound;
        for (const char* unit : {"fw1.0", "fw2.0"}) {
            if (Bound(unit))
                bound += bound.empty() ? unit : std::string(" ") + unit;
        }
        return bound;
    }
};

TEST_P(UpdaterOnLinuxGiveBack, TheDriverHasBackWhatTheHandOverLetGoOf)
{
    const GiveBackRow& row = GetParam();
    if (row.secondNode) {
        bed.AddNode("fw2", platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0043));
        bed.AddUnit("fw2.0", "snd-fw-audio");
        pkexec.matches["fw2.0"] = "snd-fw-audio";
    }
    if (!row.takenBackInFirst)
        pkexec.matches.erase("fw1.0");
    pkexec.signalledCall = static_cast<size_t>(row.signalledCall);
    pkexec.signalAfterWrites = row.signalAfterWrites;
    EXPECT_EQ(downloader.OpenAndAuthorize(), row.firstFails ? kSWDownloadNoRights : kSWDownloadSuccess);
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(Asked(), row.firstCalls);
    EXPECT_EQ(BoundNow(), row.boundAfterFirst);
    const std::vector<std::string> failure = {"bool MacDownloader::UnloadFirewireLibrary() : unloading the "
                                              "FireWire audio driver failed (failed)\n"};
    EXPECT_EQ(CLog::log.Lines(), row.firstFails ? failure : std::vector<std::string>{});

    pkexec.matches["fw1.0"] = "snd-fw-audio";
    if (*row.userUnbinds) {
        ASSERT_EQ(pkexec.Write(bed.SysDir() + "/bus/firewire/drivers/snd-fw-audio/unbind", row.userUnbinds), 0);
    }
    pkexec.calls.clear();
    pkexec.signalledCall = SIZE_MAX;
    CLog::log.Clear();
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(Asked(), row.secondCalls);
    EXPECT_EQ(BoundNow(), row.boundAfterSecond);
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdaterOnLinuxGiveBack,
    ::testing::Values(
        GiveBackRow{"a helper ended by a signal after its unbind: what it let go of is bound back at once", false,
                    0, 1, true, "", true, {"unbind 0042", "bind 0042"}, "fw1.0", {"unbind 0042", "bind 0042"},
                    "fw1.0"},
        GiveBackRow{"a helper ended by a signal before it wrote: there is nothing to bind back", false, 0, 0, true,
                    "", true, {"unbind 0042"}, "fw1.0", {"unbind 0042", "bind 0042"}, "fw1.0"},
        GiveBackRow{"what a failed hand-over let go of and could not take back is given back by the next update",
                    false, 0, 1, false, "", true, {"unbind 0042", "bind 0042"}, "", {"bind 0042"}, "fw1.0"},
        GiveBackRow{"a node given back and unbound by the user since is left so by the next update", true, -1, 0,
                    true, "fw2.0", false, {"unbind 0042", "unbind 0043", "bind 0042", "bind 0043"}, "fw1.0 fw2.0",
                    {"unbind 0042", "bind 0042"}, "fw1.0"},
        GiveBackRow{"a node bound back after a failed hand-over and unbound by the user since is left so", true, 1,
                    0, true, "fw1.0", true, {"unbind 0042", "unbind 0043", "bind 0042"}, "fw1.0 fw2.0",
                    {"unbind 0043", "bind 0043"}, "fw2.0"}));

TEST_F(UpdaterOnLinux, ANodePluggedInDuringTheUpdateIsTheDriversWhenAnyOfItsUnitsIsBound)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    // The kernel matched the new node's units as it added them; its second unit no driver takes.
    bed.AddNode("fw2", platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0043));
    bed.AddUnit("fw2.0", "snd-fw-audio");
    bed.AddUnit("fw2.1", "");
    pkexec.matches["fw2.0"] = "snd-fw-audio";
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.calls, (Calls{Request("unbind"), Request("bind")}));
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});

    // A node that arrives with none of its units bound is asked to be matched, and must be taken.
    pkexec.calls.clear();
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    const uint64_t third = platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0044);
    bed.AddNode("fw3", third);
    bed.AddUnit("fw3.0", "");
    pkexec.matches["fw3.0"] = "snd-fw-audio";
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_EQ(pkexec.BoundTo("fw3.0"), "snd-fw-audio");
    const Calls expected = {Request("unbind"), Request("unbind", "0c0a7e0100030043"), Request("bind"),
                            Request("bind", "0c0a7e0100030043"), Request("bind", "0c0a7e0100030044")};
    EXPECT_EQ(pkexec.calls, expected);
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{});
}

TEST_F(UpdaterOnLinux, RefusedRightsLeaveTheUnitWithItsDriver)
{
    pkexec.refuse = true;
    EXPECT_EQ(downloader.OpenAndAuthorize(), kSWDownloadNoRights);
    EXPECT_TRUE(Bound("fw1.0"));
    EXPECT_EQ(pkexec.calls, Calls{Request("unbind")});
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{"bool MacDownloader::UnloadFirewireLibrary() : unloading "
                                                          "the FireWire audio driver failed (no rights)\n"});
    downloader.CloseAndDeAuthorize();
    EXPECT_EQ(pkexec.calls.size(), 1u);
}

TEST_F(UpdaterOnLinux, WithoutPkexecRightsCannotBeAskedForAndTheUnitIsNotTouched)
{
    lb::SysfsDriverControl noPkexec{{bed.SysDir(), "/nonexistent/pkexec", kHelper}, pkexec};
    platform::ScopedDriverControl use{noPkexec};
    EXPECT_EQ(downloader.OpenAndAuthorize(), kSWDownloadNoRights);
    EXPECT_TRUE(pkexec.calls.empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{
                                     "bool MacDownloader::AuthorizeUser() : administrator rights cannot be asked for\n"});
}

TEST_F(UpdaterOnLinux, AnUnbindFailingHalfWayBindsBackWhatWent)
{
    bed.AddUnit("fw1.1", "snd-second");
    pkexec.matches["fw1.1"] = "snd-second";
    bed.BreakFile("bus/firewire/drivers/snd-second/unbind");
    EXPECT_EQ(downloader.OpenAndAuthorize(), kSWDownloadNoRights);
    EXPECT_TRUE(Bound("fw1.0"));
    EXPECT_TRUE(Bound("fw1.1"));
    EXPECT_EQ(pkexec.calls, (Calls{Request("unbind"), Request("bind")}));
    EXPECT_EQ(CLog::log.Lines(), std::vector<std::string>{"bool MacDownloader::UnloadFirewireLibrary() : unloading "
                                                          "the FireWire audio driver failed (failed)\n"});
    EXPECT_FALSE(downloader.IsOpen());
    EXPECT_TRUE(downloader.DriversLoaded());
}

TEST_F(UpdaterOnLinux, ABindTheKernelRefusesIsLogged)
{
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    bed.BreakFile("bus/firewire/drivers_probe");
    EXPECT_TRUE(downloader.CloseAndDeAuthorize());
    EXPECT_FALSE(Bound("fw1.0"));
    EXPECT_EQ(CLog::log.Lines(), (std::vector<std::string>{
                                     "bool MacDownloader::ReloadFirewireLibrary() : loading the FireWire audio "
                                     "driver failed (failed)\n",
                                     "bool MacDownloader::ReloadFirewireLibrary() : loading the FireWire audio "
                                     "driver failed (failed)\n"}));
}

TEST_F(UpdaterOnLinux, AUnitWithoutADriverIsOpenedWithoutAskingAnything)
{
    bed.SetDriver("fw1.0", "");
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    downloader.CloseAndDeAuthorize();
    EXPECT_TRUE(pkexec.calls.empty());
    EXPECT_FALSE(Bound("fw1.0"));
}

} // namespace
