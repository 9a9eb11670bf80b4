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
#include <filesystem>
#include <map>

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
        std::vector<std::string_view> args(argv.begin() + 2, argv.end());
        return lb::RunDriverHelper(mBed.SysDir(), args, stderr, *this);
    }

    int Write(const std::string& path, std::string_view text) override
    {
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
    Calls calls;
    // The driver that takes a unit when the kernel matches it (driver_match_device); a unit not listed
    // is taken by none.
    std::map<std::string, std::string> matches;

private:
    SysfsTestbed& mBed;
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
    std::vector<std::string> Request(const char* verb) { return {kPkexec, kHelper, verb, guidText}; }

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
    // A second unit directory that no driver took when the unit was plugged in.
    bed.AddUnit("fw1.1", "");
    ASSERT_EQ(downloader.OpenAndAuthorize(), kSWDownloadSuccess);
    EXPECT_FALSE(Bound("fw1.0"));
    EXPECT_FALSE(Bound("fw1.1"));
    EXPECT_EQ(pkexec.calls, Calls{Request("unbind")});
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
