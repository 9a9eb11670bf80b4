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

#include <algorithm>
#include <array>
#include <functional>
#include <poll.h>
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

// CRC-16 as IEEE 1212 gives it for ROM blocks (polynomial 0x1021, start 0), written out bit by bit.
uint16_t Crc16(const std::vector<uint32_t>& quadlets)
{
    uint32_t crc = 0;
    for (uint32_t quadlet : quadlets) {
        for (int bit = 31; bit >= 0; --bit) {
            const uint32_t top = ((crc >> 15) ^ (quadlet >> bit)) & 1;
            crc = ((crc << 1) & 0xFFFF) ^ (top ? 0x1021 : 0);
        }
    }
    return static_cast<uint16_t>(crc);
}

// What GET_INFO hands out of a node's configuration ROM: the bus information block, then the root
// directory with the vendor entry sysfs takes its "vendor" from; both blocks with their CRCs.
TEST(CdevFake, TheConfigurationRomHasABusInformationBlockAndARootDirectoryWithTheVendor)
{
    VirtualClock clock;
    ScopedClock useClock(clock);
    sim::SimBus bus;
    SimFireWireCdev cdev;
    const uint64_t unitGuid = PlugTracedUnit(bus, kNodeA, 0x0A2F, 2)->Guid();
    cdev.Attach(bus);
    cdev.SetMaxRec("/dev/fw1", 8);
    struct Row {
        const char* path;
        uint64_t guid;
        uint32_t vendor;
        uint32_t maxRec;
    };
    const Row rows[] = {
        {"/dev/fw0", 0x0011D1FFFE00A1B2ull, 0x0011D1, 10},
        {"/dev/fw1", unitGuid, 0x0C0A7E, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const int fd = cdev.Open(row.path, 0);
        ASSERT_GE(fd, 0);
        std::vector<uint32_t> rom(64, 0xDEADBEEF);
        fw_cdev_get_info info{};
        info.version = kCdevAbiVersion;
        info.rom = reinterpret_cast<uintptr_t>(rom.data());
        info.rom_length = static_cast<uint32_t>(rom.size() * 4);
        ASSERT_EQ(cdev.Ioctl(fd, FW_CDEV_IOC_GET_INFO, &info), 0);
        ASSERT_EQ(info.rom_length % 4, 0u);
        rom.resize(info.rom_length / 4);
        ASSERT_GE(rom.size(), 6u);
        // Bus information block: info_length 4, crc_length 4, then "1394", the bus options, the GUID.
        EXPECT_EQ(rom[0] >> 16, 0x0404u);
        EXPECT_EQ(rom[0] & 0xFFFF, Crc16({rom[1], rom[2], rom[3], rom[4]}));
        EXPECT_EQ(rom[1], 0x31333934u);
        EXPECT_EQ((rom[2] >> 12) & 0xF, row.maxRec);
        EXPECT_EQ((uint64_t{rom[3]} << 32) | rom[4], row.guid);
        // Root directory: its length, its CRC over its entries, and the immediate vendor entry (key 0x03).
        const uint32_t length = rom[5] >> 16;
        ASSERT_EQ(rom.size(), 6u + length);
        EXPECT_EQ(rom[5] & 0xFFFF, Crc16(std::vector<uint32_t>(rom.begin() + 6, rom.end())));
        std::vector<uint32_t> vendors;
        for (uint32_t i = 6; i < rom.size(); ++i)
            if (rom[i] >> 24 == 0x03)
                vendors.push_back(rom[i] & 0xFFFFFF);
        EXPECT_EQ(vendors, std::vector<uint32_t>{row.vendor});
        cdev.Close(fd);
    }
}

// An unplugged device as core-device.c keeps it: gone for SHUTDOWN_DELAY, its ioctls working, its
// requests failing and no bus-reset event for it; then shut down, and its node refuses to open.
TEST(CdevFake, AnUnpluggedDeviceIsGoneForAWhileThenShutDown)
{
    VirtualClock clock;
    ScopedClock useClock(clock);
    sim::SimBus bus;
    SimFireWireCdev cdev;
    auto unit = PlugTracedUnit(bus, kNodeA, 0x0A2F, 2);
    PlugTracedUnit(bus, kNodeB, 0x0B00, 2);
    cdev.Attach(bus);
    auto nodes = [&] {
        std::vector<std::string> paths = cdev.FireWireNodes();
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    auto info = [&](int fd, fw_cdev_event_bus_reset* reset) {
        fw_cdev_get_info get{};
        get.version = kCdevAbiVersion;
        get.bus_reset = reinterpret_cast<uintptr_t>(reset);
        return cdev.Ioctl(fd, FW_CDEV_IOC_GET_INFO, &get);
    };
    const int gone = cdev.Open("/dev/fw1", 0);
    const int other = cdev.Open("/dev/fw2", 0);
    fw_cdev_event_bus_reset before{};
    ASSERT_EQ(info(gone, &before), 0);
    fw_cdev_event_bus_reset otherBefore{};
    ASSERT_EQ(info(other, &otherBefore), 0);

    bus.Unplug(*unit);
    fw_cdev_event_bus_reset during{};
    ASSERT_EQ(info(gone, &during), 0);
    EXPECT_EQ(during.generation, before.generation);
    EXPECT_EQ(during.node_id, kNodeA);
    pollfd fds[] = {{gone, POLLIN, 0}, {other, POLLIN, 0}};
    ASSERT_EQ(cdev.Poll(fds, 2, 0), 1);
    EXPECT_EQ(fds[0].revents, 0) << "no bus-reset event for the gone device";
    EXPECT_EQ(fds[1].revents, POLLIN) << "the others hear of the reset";
    fw_cdev_send_request request{};
    request.tcode = TCODE_READ_QUADLET_REQUEST;
    request.length = 4;
    request.offset = 0x000100000000ull;
    request.generation = during.generation;
    ASSERT_EQ(cdev.Ioctl(gone, FW_CDEV_IOC_SEND_REQUEST, &request), 0);
    uint64_t event[8] = {};
    ASSERT_GT(cdev.Read(gone, event, sizeof event), 0);
    EXPECT_EQ(reinterpret_cast<fw_cdev_event_response*>(event)->rcode, uint32_t{RCODE_GENERATION});
    EXPECT_EQ(nodes(), (std::vector<std::string>{"/dev/fw0", "/dev/fw1", "/dev/fw2"}));

    // A wait on the gone device ends when it is shut down.
    const uint64_t start = clock.NowUs();
    pollfd wait{gone, POLLIN, 0};
    ASSERT_EQ(cdev.Poll(&wait, 1, 10'000), 1);
    EXPECT_EQ(clock.NowUs() - start, SimFireWireCdev::kShutdownDelayUs);
    EXPECT_EQ(wait.revents, POLLHUP | POLLERR);
    errno = 0;
    EXPECT_EQ(info(gone, &during), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(cdev.Read(gone, event, sizeof event), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(cdev.Open("/dev/fw1", 0), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(nodes(), (std::vector<std::string>{"/dev/fw0", "/dev/fw2"}));

    // Back later, the unit is a new device; its node takes the lowest free number.
    bus.Plug(unit);
    EXPECT_EQ(nodes(), (std::vector<std::string>{"/dev/fw0", "/dev/fw1", "/dev/fw2"}));
    EXPECT_EQ(info(gone, &during), -1) << "the old file stays dead";
    const int again = cdev.Open("/dev/fw1", 0);
    ASSERT_GE(again, 0);
    fw_cdev_event_bus_reset now{};
    ASSERT_EQ(info(again, &now), 0);
    EXPECT_EQ(now.generation, cdev.Generation());
    for (int fd : {gone, other, again})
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

TEST_F(CdevKernel, AReadAnsweredWithFewerBytesThanAskedIsADataError)
{
    auto loader = std::make_shared<sim::SimBootLoader>(kLoaderGuid, mFolder);
    const std::string path = mCdev.AddTarget(MakeBootLoaderTarget(loader, 0xFFC3));
    CdevFireWireDevice device(mCdev, path, kLoaderGuid, nullptr);
    ASSERT_EQ(device.Open(), kIOReturnSuccess);
    struct Row {
        uint32_t asked;
        uint32_t answered;
    };
    const Row rows[] = {{104, 100}, {104, 0}, {8, 4}, {4, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.asked << " answered with " << row.answered);
        mCdev.ShortenNextReadAnswer(row.answered);
        std::array<uint8_t, 104> block{};
        uint32_t size = row.asked;
        EXPECT_EQ(device.Read({0, 0xFFFF, bootloader::kBootInfoAddress}, block.data(), size, false,
                              device.GetBusGeneration()),
                  kIOReturnError);
        EXPECT_EQ(size, 0u);
    }
    // The answers that follow are whole again.
    std::array<uint8_t, 104> block{};
    uint32_t size = block.size();
    ASSERT_EQ(device.Read({0, 0xFFFF, bootloader::kBootInfoAddress}, block.data(), size, false,
                          device.GetBusGeneration()),
              kIOReturnSuccess);
    EXPECT_EQ(block, loader->BootInfoBlock());
}

// A node that serves block reads of any length, each byte the low byte of its own address.
class PatternTarget final : public SimCdevTarget {
public:
    uint32_t NodeId() const override { return 0xFFC3; }
    uint64_t Guid() const override { return kLoaderGuid; }
    IOReturn Read(uint32_t, uint64_t offset, uint8_t* data, uint32_t length) override
    {
        for (uint32_t i = 0; i < length; ++i)
            data[i] = static_cast<uint8_t>(offset + i);
        return kIOReturnSuccess;
    }
    IOReturn Write(uint32_t, uint64_t, const uint8_t*, uint32_t) override { return kIOReturnSuccess; }
    IOReturn Command(const uint8_t*, uint32_t, std::vector<uint8_t>&) override { return kIOReturnError; }
};

// A node takes block payloads of up to 2^(max_rec + 1) bytes, whatever the speed would allow (S400 here:
// 2048); larger ones it refuses.
TEST(CdevMaxRec, BlocksAreSplitIntoPayloadsTheNodeTakes)
{
    struct Row {
        uint32_t maxRec;
        uint32_t payload;
    };
    const Row rows[] = {{5, 64}, {8, 512}, {9, 1024}, {10, 2048}, {11, 2048}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "max_rec " << row.maxRec);
        VirtualClock clock;
        ScopedClock useClock(clock);
        SimFireWireCdev cdev;
        const std::string path = cdev.AddTarget(std::make_shared<PatternTarget>());
        cdev.SetMaxRec(path, row.maxRec);
        std::unique_ptr<CdevNode> node;
        ASSERT_EQ(CdevNode::Open(cdev, path, node), kIOReturnSuccess);
        EXPECT_EQ(node->MaxPayload(), row.payload);
        std::vector<uint8_t> data(4096 + 100, 0);
        constexpr uint64_t kOffset = 0xFFFFC8020000ull;
        ASSERT_EQ(node->ReadBlock(kOffset, data.data(), static_cast<uint32_t>(data.size()), {}), kIOReturnSuccess);
        EXPECT_EQ(cdev.LargestPayload(), row.payload);
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(data[i], static_cast<uint8_t>(kOffset + i)) << i;
        ASSERT_EQ(node->WriteBlock(kOffset, data.data(), static_cast<uint32_t>(data.size()), {}), kIOReturnSuccess);
        EXPECT_EQ(cdev.LargestPayload(), row.payload);
    }
}

// Answers left over from earlier commands, whatever they say, never answer the next one: each row leaves
// one from our own node where the next command would see it.
TEST_F(CdevKernel, AnAnswerLeftFromAnEarlierCommandNeverAnswersTheNext)
{
    std::vector<uint8_t> stale = StatusFrame();
    stale[0] = 0x0C;
    stale[15] = 9;
    uint8_t rate = 0;
    struct Row {
        const char* name;
        std::function<void(FWAConnectionRef)> leave;
        uint8_t rate;   // what the unit holds when the next command goes
    };
    const Row rows[] = {
        {"a late answer still queued", [&](FWAConnectionRef) { mCdev.SendFcpFrame(0, kNodeA, stale); }, 2},
        {"a late answer read during another transfer",
         [&](FWAConnectionRef ref) {
             mCdev.SendFcpFrame(0, kNodeA, stale);
             uint32_t value = 0;
             ASSERT_EQ(mTransport.ReadQuadlet(ref, kCoeff91, &value), kIOReturnSuccess);
         },
         2},
        {"an answer to a command that timed out",
         [&](FWAConnectionRef ref) {
             mUnitA->Script(TransferKind::AVC, kIOReturnTimeout);
             EXPECT_EQ(Status(ref, &rate), kIOReturnTimeout);
             mCdev.SendFcpFrame(0, kNodeA, stale);
         },
         2},
        {"the second answer to a command sent twice, before the unit's rate changed",
         [&](FWAConnectionRef ref) {
             mCdev.LoseNextResponseToReset();
             ASSERT_EQ(Status(ref, &rate), kIOReturnSuccess);
             ASSERT_EQ(rate, 2);
             mUnitA->SetCoefficient(84, 1);
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mUnitA->SetCoefficient(84, 2);
        const FWAConnectionRef ref = Open(mUnitA->Guid(), kNodeA);
        ASSERT_EQ(Status(ref, &rate), kIOReturnSuccess);   // the FCP range is this file's from here on
        row.leave(ref);
        ASSERT_EQ(Status(ref, &rate), kIOReturnSuccess);
        EXPECT_EQ(rate, row.rate);
        mTransport.Close(ref);
    }
}

// A unit unplugged: for SHUTDOWN_DELAY the kernel keeps its device as gone. Transfers fail at once and
// reach nothing; after the shutdown they say the device is removed, the unit is no longer listed, and
// the connection closes its file. A unit back within the delay carries on on its old node; one back
// later is a new device, found again by a new open while the old connection stays dead.
TEST_F(CdevKernel, AnUnpluggedUnitFailsAtOnceIsRemovedAfterTheShutdownAndComesBackAsANewDevice)
{
    auto unitB = Plug(kNodeB, 0x0B00, 4);
    const std::vector<uint8_t> command = StatusFrame();
    const uint8_t pair[] = {0, 0, 0, 91, 0, 0, 0, 7};
    auto transfers = [&](FWAConnectionRef ref) {
        uint32_t value = 0;
        uint8_t response[64] = {};
        uint32_t length = sizeof response;
        return std::vector<IOReturn>{
            mTransport.ReadQuadlet(ref, kCoeff91, &value),
            mTransport.WriteQuadlet(ref, kCoeff91, 7),
            mTransport.WriteBlock(ref, {0, 0x0001, 0x00010000}, sizeof pair, pair),
            mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
        };
    };
    const std::vector<IOReturn> removed(4, kIOReturnDeviceRemoved);
    const std::vector<IOReturn> fine(4, kIOReturnSuccess);
    struct Row {
        const char* name;
        uint64_t backAfterUs;   // 0: not back
        bool oldConnectionWorks;
    };
    const Row rows[] = {
        {"not back", 0, false},
        {"back within the delay", SimFireWireCdev::kShutdownDelayUs / 2, true},
        {"back after the delay", SimFireWireCdev::kShutdownDelayUs + 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FWAConnectionRef a = Open(mUnitA->Guid(), kNodeA);
        const FWAConnectionRef b = Open(unitB->Guid(), kNodeB);
        mUnitA->ClearTrace();
        mBus.Unplug(*mUnitA);
        const uint64_t start = mClock.NowUs();
        for (IOReturn result : transfers(a))
            EXPECT_NE(result, kIOReturnSuccess);
        EXPECT_LT(mClock.NowUs() - start, SimFireWireCdev::kShutdownDelayUs) << "no wait for a gone device";
        EXPECT_TRUE(mUnitA->Trace().empty());
        EXPECT_EQ(transfers(b), fine) << "the other unit follows the reset";

        if (row.backAfterUs) {
            mClock.Advance(row.backAfterUs);
            mBus.Plug(mUnitA);
        } else {
            mClock.Advance(SimFireWireCdev::kShutdownDelayUs);
        }
        EXPECT_EQ(transfers(a), row.oldConnectionWorks ? fine : removed);
        FWAConnectionRef again = kNoFWAConnection;
        EXPECT_EQ(mTransport.Open(mUnitA->Guid(), kNodeA, &again), row.backAfterUs ? kIOReturnSuccess : kIOReturnError);
        if (row.backAfterUs) {
            EXPECT_EQ(transfers(again), fine);
        }
        for (FWAConnectionRef ref : {a, b, again})
            mTransport.Close(ref);
        EXPECT_EQ(mCdev.OpenFiles(), 0u);
        if (!row.backAfterUs)
            mBus.Plug(mUnitA);
    }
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
