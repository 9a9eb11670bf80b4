// The cdev transport against the kernel's rules: where event payloads sit, what a bus reset does to
// a request in flight, node ids that change while the device node stays, and FCP answers heard
// from every controller. The fake character device follows <linux/firewire-cdev.h> and the kernel.
#include "platform/Clock.h"
#include "platform/linux/CdevEvents.h"
#include "platform/linux/CdevFireWireAudio.h"
#include "platform/linux/CdevFireWireDevice.h"
#include "protocol/BootLoaderMap.h"
#include "sim/SimBootLoader.h"
#include "sim/SimBus.h"
#include "sim/SimUnit.h"
#include "tests/support/CdevTestUnits.h"
#include "tests/support/SimFireWireCdev.h"
#include "updater/BootLoaderRecords.h"

#include <gtest/gtest.h>
#include <linux/firewire-constants.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;
using platform::sim::SimUnit;
using platform::sim::TransferKind;
using namespace platform::linux_backend::cdev_test;

namespace {

constexpr uint64_t kLoaderGuid = 0x0C0A7E0100030042ull;

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the header puts each field, counted by hand from <linux/firewire-cdev.h> on x86_64 (__u64
// aligned to 8): fw_cdev_event_response is closure 0, type 8, rcode 12, length 16, data 20, and 24
// bytes long; fw_cdev_event_request2 is closure 0, type 8, tcode 12, offset 16, source_node_id 24,
// destination_node_id 28, card 32, generation 36, handle 40, length 44, data 48.
TEST(CdevEventLayout, PayloadsAreReadWhereTheirDataMemberStarts)
{
    struct Row {
        uint32_t length;
        size_t eventSize;   // what one read() gives: sizeof + length, or for <= 4 bytes the struct and a copy
    };
    const Row rows[] = {{0, 24}, {4, 28}, {8, 32}, {104, 128}};
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes(row.eventSize, 0xEE);
        PutLe32(bytes, 8, FW_CDEV_EVENT_RESPONSE);
        PutLe32(bytes, 12, RCODE_COMPLETE);
        PutLe32(bytes, 16, row.length);
        for (uint32_t i = 0; i < row.length; ++i)
            bytes[20 + i] = static_cast<uint8_t>(i + 1);
        const CdevEvent event = ParseCdevEvent(bytes.data(), bytes.size());
        ASSERT_EQ(event.kind, CdevEventKind::Response) << row.length;
        EXPECT_EQ(event.length, row.length);
        EXPECT_EQ(event.data, bytes.data() + 20) << row.length;
    }
    std::vector<uint8_t> request(48 + 4, 0);
    PutLe32(request, 8, FW_CDEV_EVENT_REQUEST2);
    PutLe32(request, 12, TCODE_WRITE_QUADLET_REQUEST);
    PutLe32(request, 24, 0xFFC3);
    PutLe32(request, 32, 2);
    PutLe32(request, 36, 7);
    PutLe32(request, 40, 99);
    PutLe32(request, 44, 4);
    const CdevEvent event = ParseCdevEvent(request.data(), request.size());
    ASSERT_EQ(event.kind, CdevEventKind::Request);
    EXPECT_EQ(event.sourceNodeId, 0xFFC3u);
    EXPECT_EQ(event.card, 2u);
    EXPECT_EQ(event.generation, 7u);
    EXPECT_EQ(event.handle, 99u);
    EXPECT_EQ(event.data, request.data() + 48);
    // A response too short for its claimed payload is refused.
    std::vector<uint8_t> shortResponse(24, 0);
    PutLe32(shortResponse, 8, FW_CDEV_EVENT_RESPONSE);
    PutLe32(shortResponse, 16, 8);
    EXPECT_EQ(ParseCdevEvent(shortResponse.data(), shortResponse.size()).kind, CdevEventKind::Invalid);
}

// The fake's own refusals, against what the kernel's ioctls refuse.
TEST(CdevFake, RefusesWhatTheKernelRefuses)
{
    VirtualClock clock;
    ScopedClock useClock(clock);
    SimFireWireCdev cdev;
    const int fd = cdev.Open("/dev/fw0", 0);
    fw_cdev_event_bus_reset reset{};
    fw_cdev_get_info info{};
    info.version = kCdevAbiVersion;
    info.bus_reset = reinterpret_cast<uintptr_t>(&reset);
    ASSERT_EQ(cdev.Ioctl(fd, FW_CDEV_IOC_GET_INFO, &info), 0);
    struct Send {
        uint32_t tcode;
        uint32_t length;
        int error;
    };
    // S400: at most 512 << 2 bytes; never over 4096; a quadlet write carries 4 bytes.
    const Send sends[] = {
        {TCODE_READ_BLOCK_REQUEST, 2049, EIO},
        {TCODE_WRITE_BLOCK_REQUEST, 4100, EIO},
        {TCODE_WRITE_QUADLET_REQUEST, 2, EINVAL},
        {TCODE_STREAM_DATA, 4, EINVAL},
        {TCODE_READ_BLOCK_REQUEST, 2048, 0},
    };
    std::vector<uint8_t> payload(4100, 0);
    for (const Send& row : sends) {
        fw_cdev_send_request request{};
        request.tcode = row.tcode;
        request.length = row.length;
        request.offset = 0xFFFFF0000400ull;
        request.data = reinterpret_cast<uintptr_t>(payload.data());
        request.generation = reset.generation;
        errno = 0;
        EXPECT_EQ(cdev.Ioctl(fd, FW_CDEV_IOC_SEND_REQUEST, &request), row.error ? -1 : 0) << row.tcode;
        EXPECT_EQ(errno, row.error) << row.tcode << " " << row.length;
    }
    struct Allocate {
        uint64_t offset;
        uint32_t length;
        uint64_t regionEnd;
        int error;
    };
    const Allocate allocates[] = {
        {0xFFFFF0000D00ull, 0x200, 0xFFFFF0000E00ull, EBUSY},    // the region cannot hold the range
        {0xFFFFF0000D00ull, 0x200, 0xFFFFF0000D00ull, EINVAL},   // an empty region
        {0xFFFFF0000D02ull, 0x200, 0xFFFFF0000F00ull, EINVAL},   // not quadlet-aligned
        {0xFFFFF0000D00ull, 0x200, 0xFFFFF0000F00ull, 0},
        {0xFFFFF0000D00ull, 0x200, 0xFFFFF0000F00ull, 0},        // the FCP registers are shared
    };
    for (const Allocate& row : allocates) {
        fw_cdev_allocate allocate{};
        allocate.offset = row.offset;
        allocate.length = row.length;
        allocate.region_end = row.regionEnd;
        errno = 0;
        EXPECT_EQ(cdev.Ioctl(fd, FW_CDEV_IOC_ALLOCATE, &allocate), row.error ? -1 : 0) << std::hex << row.regionEnd;
        EXPECT_EQ(errno, row.error);
    }
    cdev.Close(fd);
}

class CdevKernel : public ::testing::Test {
protected:
    CdevKernel()
    {
        mUnitA = Plug(kNodeA, 0x0A2F, 2);
        mCdev.Attach(mBus);
    }
    ~CdevKernel() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::shared_ptr<SimUnit> Plug(uint32_t node, uint16_t serial, int rateCode, sim::SimBus* bus = nullptr)
    {
        return PlugTracedUnit(bus ? *bus : mBus, node, serial, rateCode);
    }

    FWAConnectionRef Open(uint64_t guid, uint32_t node)
    {
        FWAConnectionRef ref = kNoFWAConnection;
        EXPECT_EQ(mTransport.Open(guid, node, &ref), kIOReturnSuccess) << std::hex << guid << " at " << node;
        return ref;
    }

    IOReturn Status(FWAConnectionRef ref, uint8_t* rate)
    {
        const std::vector<uint8_t> command = StatusFrame();
        uint8_t response[64] = {};
        uint32_t length = sizeof response;
        const IOReturn result =
            mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length);
        *rate = response[15];
        return result;
    }

    size_t Seen(const SimUnit& unit, TransferKind kind) const
    {
        size_t count = 0;
        for (const sim::SimTransfer& transfer : unit.Trace())
            count += transfer.kind == kind;
        return count;
    }

    VirtualClock mClock;
    ScopedClock mScopedClock{mClock};
    sim::SimBus mBus;
    SimFireWireCdev mCdev;
    std::vector<std::string> mLog;
    std::vector<CdevUnitNode> mPublished;   // when set, the units as discovery published them
    CdevFireWireAudio mTransport{mCdev, [this] { return mPublished.empty() ? mCdev.UnitNodes() : mPublished; },
                                 [this](const std::string& line) { mLog.push_back(line); }};
    std::shared_ptr<SimUnit> mUnitA;
    std::string mFolder = (std::filesystem::temp_directory_path() / ("corvane-cdevk-" + std::to_string(::getpid()))).string();
};

TEST_F(CdevKernel, BlockReadsOfEveryLengthArriveWhole)
{
    auto loader = std::make_shared<sim::SimBootLoader>(kLoaderGuid, mFolder);
    const std::string path = mCdev.AddTarget(MakeBootLoaderTarget(loader, 0xFFC3));
    CdevFireWireDevice device(mCdev, path, kLoaderGuid, nullptr);
    ASSERT_EQ(device.Open(), kIOReturnSuccess);
    const auto info = loader->BootInfoBlock();
    for (uint32_t length : {4u, 8u, 12u, 104u}) {
        std::array<uint8_t, 104> block{};
        uint32_t size = length;
        ASSERT_EQ(device.Read({0, 0xFFFF, bootloader::kBootInfoAddress}, block.data(), size, false,
                              device.GetBusGeneration()),
                  kIOReturnSuccess)
            << length;
        EXPECT_EQ(size, length);
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + length, info.begin())) << length;
    }
}

TEST_F(CdevKernel, ARequestWhoseResponseABusResetLostIsSentAgainOnlyWhenThatIsSafe)
{
    const FWAConnectionRef ref = Open(mUnitA->Guid(), kNodeA);
    mUnitA->ClearTrace();
    // A read and a register write: the node sees them twice and the caller gets the answer.
    const uint64_t start = mClock.NowUs();
    mCdev.LoseNextResponseToReset();
    ASSERT_EQ(mTransport.WriteQuadlet(ref, kCoeff91, 3), kIOReturnSuccess);
    EXPECT_GE(mClock.NowUs() - start, SimFireWireCdev::kSplitTimeoutUs);
    mCdev.LoseNextResponseToReset();
    uint32_t value = 0;
    ASSERT_EQ(mTransport.ReadQuadlet(ref, kCoeff91, &value), kIOReturnSuccess);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(Seen(*mUnitA, TransferKind::QuadletWrite), 2u);
    EXPECT_EQ(Seen(*mUnitA, TransferKind::QuadletRead), 2u);
    // An FCP command likewise; its spare answer answers nothing later.
    mCdev.LoseNextResponseToReset();
    uint8_t rate = 0;
    ASSERT_EQ(Status(ref, &rate), kIOReturnSuccess);
    EXPECT_EQ(rate, 2);
    EXPECT_EQ(Seen(*mUnitA, TransferKind::AVC), 2u);
    ASSERT_EQ(Status(ref, &rate), kIOReturnSuccess);
    EXPECT_EQ(mCdev.Generation(), 4u);

    // Without a reset the node simply never answered: a time-out, and nothing is sent again.
    mUnitA->ClearTrace();
    mUnitA->Script(TransferKind::QuadletRead, kIOReturnTimeout);
    EXPECT_EQ(mTransport.ReadQuadlet(ref, kCoeff91, &value), kIOReturnTimeout);
    EXPECT_EQ(Seen(*mUnitA, TransferKind::QuadletRead), 1u);
}

TEST_F(CdevKernel, ABootLoaderRecordIsNeverWrittenTwice)
{
    auto loader = std::make_shared<sim::SimBootLoader>(kLoaderGuid, mFolder);
    const std::string path = mCdev.AddTarget(MakeBootLoaderTarget(loader, 0xFFC3));
    CdevFireWireDevice device(mCdev, path, kLoaderGuid, nullptr);
    ASSERT_EQ(device.Open(), kIOReturnSuccess);
    const std::array<uint8_t, 16> record{};
    struct Row {
        bool failOnReset;
        IOReturn result;
    };
    for (const Row& row : {Row{false, kIOReturnTimeout}, Row{true, kIOReturnBusGeneration}}) {
        loader->ClearTrace();
        mCdev.LoseNextResponseToReset();
        uint32_t size = record.size();
        EXPECT_EQ(device.Write({0, 0xFFFF, bootloader::kRequestAddress}, record.data(), size, row.failOnReset,
                               device.GetBusGeneration()),
                  row.result);
        EXPECT_EQ(loader->Trace().size(), 1u) << row.failOnReset;
    }
    // One the reset kept from going out never reached the loader, and goes out in the new generation.
    loader->ClearTrace();
    mCdev.ResetBusOnNextRequest();
    uint32_t size = record.size();
    device.Write({0, 0xFFFF, bootloader::kRequestAddress}, record.data(), size, false, device.GetBusGeneration());
    EXPECT_EQ(loader->Trace().size(), 1u);
}

TEST_F(CdevKernel, AConnectionFollowsItsUnitThroughRenumberingAndOpensFindTheUnitByGuid)
{
    auto unitB = Plug(kNodeB, 0x0B00, 4);
    const FWAConnectionRef a = Open(mUnitA->Guid(), kNodeA);
    // The reset swaps the two units' node ids; /dev/fw1 and /dev/fw2 stay theirs.
    mCdev.ResetBus(0, {{"/dev/fw1", kNodeB}, {"/dev/fw2", kNodeA}});
    uint8_t rate = 0;
    ASSERT_EQ(Status(a, &rate), kIOReturnSuccess);
    EXPECT_EQ(rate, 2);
    ASSERT_EQ(mTransport.WriteQuadlet(a, kCoeff91, 5), kIOReturnSuccess);
    EXPECT_EQ(mUnitA->Coefficient(91), 5u);
    EXPECT_NE(unitB->Coefficient(91), 5u);

    // Whatever node id the caller last saw, an open reaches the unit of the GUID it names.
    struct Row {
        uint64_t guid;
        uint32_t node;
        uint8_t rate;
    };
    const Row rows[] = {
        {mUnitA->Guid(), kNodeA, 2},   // as published before the reset: kNodeA is unit B's now
        {mUnitA->Guid(), kNodeB, 2},
        {unitB->Guid(), kNodeA, 4},
        {unitB->Guid(), kNodeB, 4},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(Status(Open(row.guid, row.node), &rate), kIOReturnSuccess);
        EXPECT_EQ(rate, row.rate) << std::hex << row.guid << " at " << row.node;
    }
    // A node handed to another device is closed unused; only the listed units' nodes are opened.
    mPublished = {{"/dev/fw1", unitB->Guid(), kNodeA}};
    const size_t requests = mCdev.RequestsSent();
    FWAConnectionRef ref = kNoFWAConnection;
    EXPECT_EQ(mTransport.Open(unitB->Guid(), kNodeA, &ref), kIOReturnError);
    EXPECT_EQ(mCdev.RequestsSent(), requests);
    for (const std::string& path : mCdev.OpenedPaths())
        EXPECT_NE(path, "/dev/fw0");
}

TEST_F(CdevKernel, NodeIdsAreTheControllersOwn)
{
    const uint32_t card = mCdev.AddCard();
    sim::SimBus other;
    auto unitOnOther = Plug(kNodeA, 0x0C00, 4, &other);
    mCdev.Attach(other, card);
    // The same node id on two controllers: the GUID says which unit is meant.
    uint8_t rate = 0;
    for (auto [guid, expected] : {std::pair{mUnitA->Guid(), 2}, std::pair{unitOnOther->Guid(), 4}}) {
        ASSERT_EQ(Status(Open(guid, kNodeA), &rate), kIOReturnSuccess);
        EXPECT_EQ(rate, expected);
    }

    // An FCP answer from the node with our unit's id on the other controller is not our unit's.
    const FWAConnectionRef a = Open(mUnitA->Guid(), kNodeA);
    ASSERT_EQ(Status(a, &rate), kIOReturnSuccess);
    mCdev.SetInterim(true, 3000);
    std::vector<uint8_t> foreign = StatusFrame();
    foreign[0] = 0x0C;
    foreign[15] = 9;
    mCdev.SendFcpFrame(card, kNodeA, foreign, 1000);
    ASSERT_EQ(Status(a, &rate), kIOReturnSuccess);
    EXPECT_EQ(rate, 2);
}

TEST_F(CdevKernel, TwoDevicesClaimingOneGuidAreToldApartOnlyByTheNodeId)
{
    // A second device whose ROM carries unit A's GUID, on another controller at another node id.
    const uint32_t card = mCdev.AddCard();
    sim::SimBus other;
    auto twin = Plug(kNodeB, 0x0A2F, 4, &other);
    ASSERT_EQ(twin->Guid(), mUnitA->Guid());
    mPublished = {{"/dev/fw1", mUnitA->Guid(), kNodeA}, {mCdev.AddTarget(MakeUnitTarget(twin), card), twin->Guid(), kNodeB}};
    struct Row {
        uint32_t node;
        IOReturn result;
        uint8_t rate;
    };
    const Row rows[] = {{kNodeA, kIOReturnSuccess, 2}, {kNodeB, kIOReturnSuccess, 4}, {0xFFC7, kIOReturnError, 0}};
    for (const Row& row : rows) {
        mLog.clear();
        FWAConnectionRef ref = kNoFWAConnection;
        ASSERT_EQ(mTransport.Open(mUnitA->Guid(), row.node, &ref), row.result) << std::hex << row.node;
        uint8_t rate = 0;
        if (row.result == kIOReturnSuccess) {
            ASSERT_EQ(Status(ref, &rate), kIOReturnSuccess);
            EXPECT_EQ(rate, row.rate);
            EXPECT_TRUE(mLog.empty());
        } else {
            ASSERT_EQ(mLog.size(), 1u);
            EXPECT_NE(mLog[0].find("several devices claim"), std::string::npos);
        }
    }
}

} // namespace
