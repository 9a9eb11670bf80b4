// Unit discovery over udev, against umockdev's testbed (sysfs, udev properties and uevents) and the
// fake FireWire character device. Runs under umockdev-wrapper.
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/linux/CdevFireWireAudio.h"
#include "tests/support/SimFireWireCdev.h"
#include "platform/linux/UdevDeviceRegistry.h"
#include "protocol/Identity.h"
#include "sim/SimBus.h"
#include "sim/SimUnit.h"
#include "unit/DebugLog.h"
#include "unit/DeviceList.h"
#include "unit/kvAVC.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;

namespace {

constexpr const char* kXLGuid = "0x0c0a7e0100030a2f";
constexpr int kEventWaitMs = 2000;   // an upper bound only: the wait ends at the first uevent

// A node that only shows its configuration ROM, with the GUID sysfs gives for it.
class RomOnlyTarget final : public SimCdevTarget {
public:
    RomOnlyTarget(uint32_t nodeId, uint64_t guid) : mNodeId(nodeId), mGuid(guid) {}
    uint32_t NodeId() const override { return mNodeId; }
    uint64_t Guid() const override { return mGuid; }
    IOReturn Read(uint32_t, uint64_t, uint8_t*, uint32_t) override { return kIOReturnError; }
    IOReturn Write(uint32_t, uint64_t, const uint8_t*, uint32_t) override { return kIOReturnError; }
    IOReturn Command(const uint8_t*, uint32_t, std::vector<uint8_t>&) override { return kIOReturnError; }

private:
    uint32_t mNodeId;
    uint64_t mGuid;
};

class RecordingListener : public DeviceList::Listener {
public:
    void OnDeviceAdded(uint64_t guid) override { added.push_back(guid); }
    void OnDeviceRemoved(uint64_t guid) override { removed.push_back(guid); }
    std::vector<uint64_t> added;
    std::vector<uint64_t> removed;
};

class UdevDiscovery : public ::testing::Test {
protected:
    UdevDiscovery()
    {
        DebugLog::SetMode(DebugLog::kOff);
        sim::SimUnit::Config config;
        config.nodeId = 0xFFC1;
        config.persistent = false;
        mBus.Plug(config);
        mCdev.Attach(mBus);
    }

    void SetUp() override
    {
        // The testbed says whether the preload is in place only once it exists.
        mTestbed = umockdev_testbed_new();
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run it through umockdev-wrapper";
        // The host's own controller: another vendor, never a unit.
        Free(umockdev_testbed_add_device(mTestbed, "firewire", "fw0", nullptr, "vendor", "0x0011d1", "guid",
                                         "0x0011d1fffe00a1b2", "is_local", "1", nullptr, "DEVNAME", "/dev/fw0", nullptr));
    }

    void TearDown() override
    {
        mList.reset();
        mRegistry.reset();
        mMain.Pump();
        if (mTestbed)
            g_object_unref(mTestbed);
    }

    static void Free(gchar* text) { g_free(text); }

    std::string AddDevice(const char* name, const char* vendor, const char* guid, std::string devnode = {})
    {
        if (devnode.empty())
            devnode = std::string("/dev/") + name;
        gchar* path = umockdev_testbed_add_device(mTestbed, "firewire", name, nullptr, "vendor", vendor, "guid", guid,
                                                  "model", "0x000001", "units", "0x00a02d:0x010001", nullptr,
                                                  "DEVNAME", devnode.c_str(), nullptr);
        std::string syspath = path ? path : "";
        g_free(path);
        return syspath;
    }

    std::string AddCard(const std::string& parent, const char* name)
    {
        gchar* path = umockdev_testbed_add_device(mTestbed, "sound", name, parent.c_str(), "number", "1", nullptr,
                                                  nullptr);
        std::string syspath = path ? path : "";
        g_free(path);
        return syspath;
    }

    void Start()
    {
        StartRegistry();
        StartList();
    }
    void StartRegistry()
    {
        mRegistry = std::make_unique<UdevDeviceRegistry>(mCdev, [this](const std::string& line) { mLog.push_back(line); });
        ASSERT_TRUE(mRegistry->Start(false));
        mScopedRegistry = SetDeviceRegistry(mRegistry.get());
    }
    void StartList()
    {
        mList = std::make_unique<DeviceList>(&mListener);
        mMain.Pump();
    }

    // Sends a uevent and lets the registry and then the main thread handle it.
    void Send(const std::string& syspath, const char* action)
    {
        umockdev_testbed_uevent(mTestbed, syspath.c_str(), action);
        EXPECT_GT(mRegistry->ProcessEvents(kEventWaitMs), 0) << action;
        mMain.Pump();
    }

    // Unit B joins as /dev/fw2: the reset it causes gives unit A (/dev/fw1, 0xFFC1) 0xFFC4 and B A's old 0xFFC1.
    std::shared_ptr<sim::SimUnit> JoinUnitB()
    {
        sim::SimUnit::Config config;
        config.nodeId = 0xFFC2;
        config.serial = 0x0B00;
        config.persistent = false;
        std::shared_ptr<sim::SimUnit> unitB = mBus.Plug(config);
        mCdev.ResetBus(0, {{"/dev/fw1", 0xFFC4}, {"/dev/fw2", 0xFFC1}});
        char guidB[24] = {};
        std::snprintf(guidB, sizeof guidB, "0x%016llx", static_cast<unsigned long long>(unitB->Guid()));
        Send(AddDevice("fw2", "0x0c0a7e", guidB), "add");
        return unitB;
    }

    ~UdevDiscovery() override { SetDeviceRegistry(mScopedRegistry); }

    VirtualClock mClock;
    ScopedClock mScopedClock{mClock};
    ManualPoster mMain;
    MainThreadPoster* mPreviousMain = SetMainThread(&mMain);
    sim::SimBus mBus;
    SimFireWireCdev mCdev;
    CdevFireWireAudio mTransport{mCdev, [this] { return mRegistry ? mRegistry->UnitNodes() : std::vector<CdevUnitNode>{}; }};
    ScopedFireWireAudio mScopedTransport{mTransport};
    UMockdevTestbed* mTestbed = nullptr;
    std::vector<std::string> mLog;
    std::unique_ptr<UdevDeviceRegistry> mRegistry;
    DeviceRegistry* mScopedRegistry = nullptr;
    RecordingListener mListener;
    std::unique_ptr<DeviceList> mList;

public:
    struct RestoreMain {
        MainThreadPoster* previous;
        ~RestoreMain() { SetMainThread(previous); }
    } mRestoreMain{mPreviousMain};
};

TEST_F(UdevDiscovery, OnlyTheMakersDevicesWithAFamilyGuidAreUnits)
{
    struct Row {
        const char* vendor;
        const char* guid;
        bool unit;
    };
    // An independent reading of the GUID test: company bits 40-55, 0x01 in bits 32-39, model 3 or 6.
    const Row rows[] = {
        {"0x0c0a7e", "0x0c0a7e0100030a2f", true},    // XL
        {"0x0c0a7e", "0x0c0a7e0100060001", true},    // SL
        {"0x0C0A7E\n", "0x000a7e0100030001", true},  // top byte not looked at; upper-case text
        {"0x0c0a7e", "0x0c0a7e0100040a2f", false},   // model field 4
        {"0x0c0a7e", "0x0c0a7e0200030a2f", false},   // 0x02 in bits 32-39
        {"0x0c0a7e", "0x0c0b7e0100030a2f", false},   // another company in bits 40-55
        {"0x00130e", "0x0c0a7e0100030a2f", false},   // another vendor
        {"0x0c0a7e", "not a guid", false},
        {"", "0x0c0a7e0100030a2f", false},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        mList.reset();
        // The kernel reads the "guid" attribute from the node's ROM: both say the same.
        const std::string devnode =
            mCdev.AddTarget(std::make_shared<RomOnlyTarget>(0xFFC2, std::strtoull(row.guid, nullptr, 16)));
        AddDevice("fw1", row.vendor, row.guid, devnode);
        Start();
        EXPECT_EQ(mList->GetCount(), row.unit ? 1 : 0) << row.vendor << " " << row.guid;
    }
}

TEST_F(UdevDiscovery, UnitsComeAndGoWithUeventsAndKeepTheirCard)
{
    Start();
    EXPECT_EQ(mList->GetCount(), 0);
    const std::string unit = AddDevice("fw1", "0x0c0a7e", kXLGuid);
    Send(unit, "add");
    ASSERT_EQ(mList->GetCount(), 1);
    EXPECT_EQ(mList->GetGUID(0), 0x0c0a7e0100030a2full);
    EXPECT_TRUE(mList->IsModelXL(0x0c0a7e0100030a2full));
    EXPECT_EQ(mListener.added, std::vector<uint64_t>{0x0c0a7e0100030a2full});
    // The node id read from the device reaches the unit through the transport.
    EXPECT_NE(mList->OpenAVC(0x0c0a7e0100030a2full), nullptr);

    const std::string card = AddCard(unit, "card1");
    Send(card, "add");
    EXPECT_EQ(mRegistry->AlsaCard(0x0c0a7e0100030a2full), "card1");

    Send(unit, "remove");
    EXPECT_EQ(mList->GetCount(), 0);
    EXPECT_EQ(mListener.removed, std::vector<uint64_t>{0x0c0a7e0100030a2full});
    EXPECT_EQ(mRegistry->AlsaCard(0x0c0a7e0100030a2full), "");
}

TEST_F(UdevDiscovery, AUnitPresentAtStartIsListedWithItsCard)
{
    const std::string unit = AddDevice("fw1", "0x0c0a7e", kXLGuid);
    AddCard(unit, "card2");
    Start();
    ASSERT_EQ(mList->GetCount(), 1);
    EXPECT_EQ(mRegistry->AlsaCard(0x0c0a7e0100030a2full), "card2");
}

TEST_F(UdevDiscovery, AUnitUnpluggedWhileItIsOpenedIsSkippedAndComesBackWhenReplugged)
{
    const std::string unit = AddDevice("fw1", "0x0c0a7e", kXLGuid);
    // Unplugged before discovery opens it, and shut down since: its node refuses to open (ENODEV).
    const std::shared_ptr<sim::SimUnit> plugged = mBus.UnitAtNode(0xFFC1);
    mBus.Unplug(*plugged);
    mCdev.Devices();
    mClock.Advance(SimFireWireCdev::kShutdownDelayUs);
    Start();
    EXPECT_EQ(mList->GetCount(), 0);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_NE(mLog[0].find("/dev/fw1"), std::string::npos);
    Send(unit, "remove");
    EXPECT_EQ(mList->GetCount(), 0);
    EXPECT_TRUE(mListener.removed.empty());

    mBus.Plug(plugged);
    Send(unit, "add");
    EXPECT_EQ(mList->GetCount(), 1);
}

TEST_F(UdevDiscovery, AUnitTheUserMayNotOpenGivesAStatusTextAndALogLine)
{
    AddDevice("fw1", "0x0c0a7e", kXLGuid);
    mCdev.SetPermissionDenied("/dev/fw1", true);
    Start();
    EXPECT_EQ(mList->GetCount(), 0);
    EXPECT_NE(mRegistry->AccessProblem().find("/dev/fw1"), std::string::npos);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_NE(mLog[0].find("no permission to open /dev/fw1"), std::string::npos);
}

TEST_F(UdevDiscovery, AUnitRenumberedByABusResetIsStillFoundByItsGuid)
{
    const std::string unitA = AddDevice("fw1", "0x0c0a7e", kXLGuid);
    Start();
    ASSERT_EQ(mList->GetCount(), 1);
    const std::shared_ptr<sim::SimUnit> unitB = JoinUnitB();
    ASSERT_EQ(mList->GetCount(), 2);

    struct Row {
        uint32_t nodeId;   // as published, or as now
        std::shared_ptr<sim::SimUnit> unit;
    };
    const std::shared_ptr<sim::SimUnit> a = mBus.UnitWithGuid(0x0c0a7e0100030a2full);
    ASSERT_NE(a, nullptr);
    for (const Row& row : {Row{0xFFC1, a}, Row{0xFFC4, a}, Row{0xFFC2, unitB}, Row{0xFFC1, unitB}}) {
        FWAConnectionRef ref = kNoFWAConnection;
        ASSERT_EQ(mTransport.Open(row.unit->Guid(), row.nodeId, &ref), kIOReturnSuccess) << std::hex << row.nodeId;
        ASSERT_EQ(mTransport.WriteQuadlet(ref, {0, 0x0001, 91 * 4}, row.nodeId), kIOReturnSuccess);
        EXPECT_EQ(row.unit->Coefficient(91), row.nodeId);
        mTransport.Close(ref);
    }

    // The node handed to another device: the unit it held is withdrawn, and no device whose ROM
    // says otherwise is taken for a unit.
    umockdev_testbed_set_attribute(mTestbed, unitA.c_str(), "guid", "0x0c0a7e0100030a30");
    Send(unitA, "change");
    EXPECT_EQ(mList->GetCount(), 1);
    EXPECT_EQ(mListener.removed, std::vector<uint64_t>{0x0c0a7e0100030a2full});
}

// A "change" of a listed unit's device: udevadm trigger replays one with nothing new, and the kernel
// sends one when a bus reset finds another node's ROM where the unit was (the device keeps its
// /dev/fw*, its "guid" attribute and ROM are the other node's).
struct ChangeRow {
    const char* what;
    uint64_t guid;   // the device's GUID after the change, in sysfs and in its ROM
    std::vector<uint64_t> listed;
    std::vector<uint64_t> added;
    std::vector<uint64_t> removed;
};

void PrintTo(const ChangeRow& row, std::ostream* out)
{
    *out << row.what;
}

class UdevDiscoveryChange : public UdevDiscovery, public ::testing::WithParamInterface<ChangeRow> {};

TEST_P(UdevDiscoveryChange, TheListHoldsWhatTheDeviceIsAfterTheChange)
{
    constexpr uint64_t kGuidA = 0x0c0a7e0100030a2full;
    const ChangeRow& row = GetParam();
    const std::string device = AddDevice("fw1", "0x0c0a7e", kXLGuid);
    Start();
    ASSERT_EQ(mList->GetCount(), 1);
    if (row.guid != kGuidA) {
        mBus.Unplug(*mBus.UnitWithGuid(kGuidA));
        mCdev.ReplaceRom("/dev/fw1", std::make_shared<RomOnlyTarget>(0xFFC1, row.guid));
    }
    char guid[24] = {};
    std::snprintf(guid, sizeof guid, "0x%016llx", static_cast<unsigned long long>(row.guid));
    umockdev_testbed_set_attribute(mTestbed, device.c_str(), "guid", guid);
    Send(device, "change");

    std::vector<uint64_t> listed;
    for (int i = 0; i < mList->GetCount(); ++i)
        listed.push_back(mList->GetGUID(i));
    EXPECT_EQ(listed, row.listed);
    EXPECT_EQ(mListener.added, row.added);
    EXPECT_EQ(mListener.removed, row.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UdevDiscoveryChange,
    ::testing::Values(
        ChangeRow{"nothing new", 0x0c0a7e0100030a2f, {0x0c0a7e0100030a2f}, {0x0c0a7e0100030a2f}, {}},
        ChangeRow{"an SL unit took the node",
                  0x0c0a7e0100060c01,
                  {0x0c0a7e0100060c01},
                  {0x0c0a7e0100030a2f, 0x0c0a7e0100060c01},
                  {0x0c0a7e0100030a2f}},
        ChangeRow{"another XL unit took the node",
                  0x0c0a7e0100030b07,
                  {0x0c0a7e0100030b07},
                  {0x0c0a7e0100030a2f, 0x0c0a7e0100030b07},
                  {0x0c0a7e0100030a2f}},
        ChangeRow{"a device of the maker's outside the family (model field 4) took the node",
                  0x0c0a7e0100040c01,
                  {},
                  {0x0c0a7e0100030a2f},
                  {0x0c0a7e0100030a2f}}));

TEST_F(UdevDiscovery, AUnitWhoseFirstOpenFailedReachesItselfAfterABusResetRenumbersIt)
{
    constexpr uint64_t kGuidA = 0x0c0a7e0100030a2full;
    AddDevice("fw1", "0x0c0a7e", kXLGuid);
    StartRegistry();
    // Unit A is published at 0xFFC1, and the unit layer's first open of it fails.
    mCdev.FailInfo("/dev/fw1", EIO);
    StartList();
    ASSERT_EQ(mList->GetCount(), 1);
    EXPECT_EQ(mList->OpenAVC(kGuidA), nullptr);
    mCdev.FailInfo("/dev/fw1", 0);

    const std::shared_ptr<sim::SimUnit> unitB = JoinUnitB();
    ASSERT_EQ(mList->GetCount(), 2);

    // A's connection, opened now, writes to A and never to B.
    kvAVC* a = mList->OpenAVC(kGuidA);
    ASSERT_NE(a, nullptr);
    CoeffValue value{91, 0x5A5A};
    ASSERT_EQ(a->SetValues(&value, 1), 0);
    EXPECT_EQ(mBus.UnitWithGuid(kGuidA)->Coefficient(91), 0x5A5Au);
    EXPECT_NE(unitB->Coefficient(91), 0x5A5Au);
}

// udev's own reading of the rule: `udevadm test` of a testbed device (the preload shows it the
// testbed's sysfs), in a mount namespace of its own where the rule is the only rules file and udev's
// database goes to a scratch /run. The device's TAGS, or nothing when this cannot run here (no root,
// no namespaces, no udevadm).
std::optional<std::string> UdevTags(const std::string& syspath, const char* action)
{
    const std::string script =
        "command -v udevadm >/dev/null || exit 77; "
        "unshare -m sh -c 'set -e; for d in /etc/udev/rules.d /run/udev/rules.d /usr/lib/udev/rules.d /lib/udev/rules.d; do "
        "[ ! -d $d ] || [ -L $d ] || mount -t tmpfs tmpfs $d; done; mount -t tmpfs tmpfs /run; mkdir -p /run/udev; "
        "cp \"$0\" /etc/udev/rules.d/; exec udevadm test --action=\"$2\" \"$1\"' '" CORVANE_UDEV_RULE "' '" +
        syspath + "' '" + action + "' 2>/dev/null || exit 77";
    FILE* pipe = ::popen(script.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string tags;
    bool listed = false;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        if (text.rfind("DEVPATH=", 0) == 0)
            listed = true;
        if (text.rfind("TAGS=", 0) == 0)
            tags = text.substr(5, text.find_last_not_of('\n') - 4);
    }
    const int status = ::pclose(pipe);
    if (status != 0 || !listed)
        return std::nullopt;
    return tags;
}

// The syspaths that the package's postinst replays, as udev itself selects them: the postinst runs
// with a stand-in udevadm on PATH that answers `control` and hands `trigger` to the real udevadm with
// --dry-run --verbose, which lists each device it would trigger and writes no uevent (udevadm(8)). The
// preload shows udevadm the testbed's sysfs.
struct Replay {
    int status = -1;   // the script's exit status: 77 when there is no udevadm here
    std::vector<std::string> syspaths;
};

Replay PostinstReplays()
{
    const std::string script =
        "real=$(command -v udevadm) || exit 77; stub=$(mktemp -d) || exit 1; "
        "printf '#!/bin/sh\\ncase \"$1\" in trigger) shift; exec \"%s\" trigger --dry-run --verbose \"$@\" ;; esac\\n' "
        "\"$real\" > \"$stub/udevadm\" && chmod 755 \"$stub/udevadm\" && "
        "PATH=\"$stub:$PATH\" sh '" CORVANE_POSTINST "' configure; status=$?; rm -rf \"$stub\"; exit $status";
    Replay replay;
    FILE* pipe = ::popen(script.c_str(), "r");
    if (!pipe)
        return replay;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        text.erase(text.find_last_not_of('\n') + 1);
        if (!text.empty())
            replay.syspaths.push_back(text);
    }
    const int status = ::pclose(pipe);
    replay.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return replay;
}

struct RuleRow {
    const char* vendor;   // null: the configuration ROM's root directory has no vendor entry
    const char* guid;
    bool userHasIt;
};

// An independent reading of the GUID test: company bits 40-55, 0x01 in bits 32-39, model 3 or 6; and
// of the vendor test: the maker's company ID, which a device of another maker never has.
constexpr RuleRow kRuleRows[] = {
    {"0x0c0a7e", "0x0c0a7e0100030a2f", true},   // a unit
    {nullptr, "0x0c0a7e0100030a2f", true},      // its boot loader
    {nullptr, "0x0c0a7e0100060001", true},      // an SL unit's boot loader
    {nullptr, "0xff0a7e0100030001", true},      // bits 56-63 are not looked at
    {nullptr, "0x0c0a7e0100040a2f", false},     // model field 4
    {nullptr, "0x0c0a7e0200030a2f", false},     // 0x02 in bits 32-39
    {nullptr, "0x0c0b7e0100030a2f", false},     // another company in bits 40-55
    {"0x00130e", "0x00130e0100030a2f", false},  // another maker's device
    {"0x00130e", "0x0c0a7e0100060a2f", false},  // another maker's device whose GUID fits the family
    {"0x0c0a7e", "0x0c0a7e0200990a2f", true},   // the maker's other devices, by the vendor
};

// The row's device, fw1 on for the first row; its syspath.
std::string AddRuleRow(UMockdevTestbed* testbed, const RuleRow& row, int index)
{
    std::vector<const gchar*> attributes = {"guid", row.guid};
    if (row.vendor)
        attributes.insert(attributes.end(), {"vendor", row.vendor});
    attributes.push_back(nullptr);
    const std::string name = "fw" + std::to_string(index + 1);
    const std::string devname = "/dev/" + name;
    const gchar* properties[] = {"DEVNAME", devname.c_str(), nullptr};
    gchar* path = umockdev_testbed_add_devicev(testbed, "firewire", name.c_str(), nullptr,
                                               const_cast<gchar**>(attributes.data()), const_cast<gchar**>(properties));
    const std::string syspath = path ? path : "";
    g_free(path);
    return syspath;
}

TEST_F(UdevDiscovery, TheRuleGivesTheUserTheUnitsAndTheirBootLoaderWhichMayHaveNoVendor)
{
    int index = 0;
    for (const RuleRow& row : kRuleRows) {
        const std::string path = AddRuleRow(mTestbed, row, index++);
        ASSERT_FALSE(path.empty());
        // A unit plugged in is an add; the postinst replays the units already there as a change.
        for (const char* action : {"add", "change"}) {
            const std::optional<std::string> tags = UdevTags(path, action);
            if (!tags)
                GTEST_SKIP() << "udevadm test cannot run here (it needs udevadm, root and mount namespaces)";
            EXPECT_EQ(tags->find(":uaccess:") != std::string::npos, row.userHasIt)
                << row.guid << " vendor " << (row.vendor ? row.vendor : "none") << " " << action << " tags " << *tags;
        }
        // Without a vendor the rule and discovery's family test agree.
        if (!row.vendor)
            EXPECT_EQ(row.userHasIt, UnitIdentity::IsUnitGuid(std::strtoull(row.guid, nullptr, 16))) << row.guid;
    }
}

TEST_F(UdevDiscovery, ThePostinstReplaysExactlyTheDevicesTheRuleGivesTheUser)
{
    std::vector<std::string> expected;
    int index = 0;
    for (const RuleRow& row : kRuleRows) {
        const std::string path = AddRuleRow(mTestbed, row, index++);
        ASSERT_FALSE(path.empty());
        if (row.userHasIt)
            expected.push_back(path);
    }
    // A unit's unit directory: a device of the subsystem without a GUID of its own.
    gchar* unitDirectory = umockdev_testbed_add_device(mTestbed, "firewire", "fw1.0", nullptr, "specifier_id",
                                                       "0x00a02d", "version", "0x010001", nullptr, nullptr);
    g_free(unitDirectory);

    Replay replay = PostinstReplays();
    if (replay.status == 77)
        GTEST_SKIP() << "no udevadm here";
    ASSERT_EQ(replay.status, 0);
    std::sort(replay.syspaths.begin(), replay.syspaths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(replay.syspaths, expected) << "the host's controller fw0 and other makers' devices are never replayed";
}

} // namespace
