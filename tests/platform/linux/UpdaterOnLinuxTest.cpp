// The updater's hand-over of the unit on the Linux backend: the real driver control and helper over a
// sysfs testbed, with pkexec and the kernel faked, and the unit on the simulated bus.
#include "../../updater/UpdaterFixture.h"
#include "SysfsTestbed.h"
#include "platform/linux/DriverHelper.h"
#include "platform/linux/FireWireSysfs.h"
#include "platform/linux/SysfsDriverControl.h"
#include "protocol/Identity.h"
#include "updater/MacDownloader.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace lb = platform::linux_backend;

namespace {

// Stand-ins that exist, so rights can be asked for; the fake below runs in their place.
constexpr const char* kPkexec = "/bin/true";
constexpr const char* kHelper = "/bin/false";
constexpr int kPkexecDismissed = 126;
using Calls = std::vector<std::vector<std::string>>;

// pkexec granting or refusing, and the kernel acting on what the helper wrote to sysfs.
class FakePkexecAndKernel final : public lb::CommandRunner {
public:
    FakePkexecAndKernel(SysfsTestbed& bed, std::map<std::string, std::string> matches)
        : mBed(bed), mMatches(std::move(matches))
    {
    }

    int Run(const std::vector<std::string>& argv) override
    {
        calls.push_back(argv);
        if (refuse)
            return kPkexecDismissed;
        std::vector<std::string_view> args(argv.begin() + 2, argv.end());
        const int status = lb::RunDriverHelper(mBed.SysDir(), args, stderr);
        for (const auto& [unit, driver] : mMatches) {
            if (mBed.Read("bus/firewire/drivers/" + driver + "/unbind") == unit)
                mBed.SetDriver(unit, "");
            if (mBed.Read("bus/firewire/drivers_probe") == unit)
                mBed.SetDriver(unit, driver);
        }
        // Each request starts from empty attribute files, as sysfs shows them.
        for (const auto& [path, text] : mBed.Files()) {
            if (path.ends_with("bind") || path.ends_with("drivers_probe"))
                std::ofstream(std::filesystem::path(mBed.SysDir()) / path).flush();
        }
        return status;
    }

    bool refuse = false;
    std::vector<std::vector<std::string>> calls;

private:
    SysfsTestbed& mBed;
    std::map<std::string, std::string> mMatches;   // unit -> the driver the kernel binds it to
};

class UpdaterOnLinux : public SimWorld {
protected:
    UpdaterOnLinux()
    {
        const uint64_t guid = platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042);
        guidText = lb::FormatGuidArgument(guid);
        bed.AddNode("fw1", guid);
        bed.AddUnit("fw1.0", "snd-fw-audio");
    }

    bool Bound(const std::string& unit) { return std::filesystem::exists(UnitPath(unit) + "/driver"); }
    std::string UnitPath(const std::string& unit) { return bed.SysDir() + "/bus/firewire/devices/" + unit; }
    std::vector<std::string> Request(const char* verb) { return {kPkexec, kHelper, verb, guidText}; }

    SysfsTestbed bed;
    std::string guidText;
    FakePkexecAndKernel pkexec{bed, {{"fw1.0", "snd-fw-audio"}, {"fw1.1", "snd-second"}}};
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
