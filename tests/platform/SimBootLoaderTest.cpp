/*
 * Drives a simulated unit's boot loader through the FireWire device interface, as a host would. A
 * host writes a 64-byte request at one address, reads the answer at a second and finds the unit's
 * state in the boot information block at a third. A reset with operand 1 leads into the boot
 * loader and one with 0 back out, and time passes only when a test advances the virtual clock. The
 * tests without the fixture cover the identity around it: the GUID, the state folder, the stored
 * firmware version and the synthetic firmware image.
 */
#include "sim/SimBootLoader.h"

#include "platform/Clock.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "sim/SimWorld.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace platform;
using namespace platform::sim;

namespace {

// A request record written by hand: protocol word, sequence, command, operands, little-endian.
std::array<uint8_t, 64> Request(uint32_t protocol, uint16_t sequence, uint8_t command, std::vector<uint32_t> operands)
{
    std::array<uint8_t, 64> r{};
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<uint8_t>(protocol >> (8 * i));
    // The low byte goes first: sequence 0x1234 is stored as 0x34, 0x12.
    r[4] = static_cast<uint8_t>(sequence);
    r[5] = static_cast<uint8_t>(sequence >> 8);
    r[6] = command;
    r[7] = static_cast<uint8_t>(operands.size());
    // Operand n starts at byte 8 + 4n, so the 64 bytes have room for 14 operands; a longer list
    // would write past the end.
    for (size_t n = 0; n < operands.size(); ++n)
        for (int i = 0; i < 4; ++i)
            r[8 + 4 * n + i] = static_cast<uint8_t>(operands[n] >> (8 * i));
    return r;
}

constexpr FireWireAddress kBootInfo{0, 0xFFFF, 0xC8020000};
constexpr FireWireAddress kRequest{0, 0xFFFF, 0xC8021000};
constexpr FireWireAddress kResponse{0, 0xFFFF, 0xC8029000};

// Gives each test one unit on a bus of its own and an opened device interface to it. The member
// order matters: the virtual clock is in place before the bus and the unit are built, and since
// members go in reverse order, the device goes first and the clock last.
class SimBootLoaderTest : public ::testing::Test {
protected:
    // The generation 1 is not compared here, because the flag before it is false.
    IOReturn Send(const std::array<uint8_t, 64>& record)
    {
        uint32_t size = 64;
        return device->Write(kRequest, record.data(), size, false, 1);
    }
    std::array<uint8_t, 64> Response()
    {
        std::array<uint8_t, 64> r{};
        uint32_t size = 64;
        EXPECT_EQ(device->Read(kResponse, r.data(), size, false, 1), kIOReturnSuccess);
        return r;
    }
    // The expected result lets a test probe the unit while it is off the bus, where the read has
    // to time out.
    std::array<uint8_t, 104> BootInfo(IOReturn expected = kIOReturnSuccess)
    {
        std::array<uint8_t, 104> b{};
        uint32_t size = 104;
        EXPECT_EQ(device->Read(kBootInfo, b.data(), size, false, 1), expected);
        return b;
    }

    ScratchDir dir;
    VirtualClock clock;
    ScopedClock useClock{clock};
    SimFireWireDevices bus;
    // The state folder starts out without a stored version, so the unit reports the default
    // firmware. The low 16 bits of the GUID are the serial, here 0x0042 or 66.
    std::shared_ptr<SimBootLoader> unit = bus.AddUnit(0x0C0A7E0100030042, dir.Path() + "/unit");
    std::unique_ptr<FireWireDevice> device;

    void SetUp() override
    {
        auto services = bus.Match(UnitIdentity::kVendorId);
        ASSERT_EQ(services.size(), 1u);
        ASSERT_EQ(bus.CreateDeviceInterface(services[0], device), kIOReturnSuccess);
        ASSERT_EQ(device->Open(), kIOReturnSuccess);
    }
};

} // namespace

TEST(SimUnitIdentity, TheDefaultUnitIsADeckXL)
{
    SimBus bus;
    SimWorld world(SimScenario::BuiltIn(), bus, false);
    auto services = world.Devices().Match(0x0C0A7E);
    ASSERT_EQ(services.size(), 1u);
    // Company 0x0C0A7E, 0x01, the XL's model field 3 and the built-in serial 3107.
    EXPECT_EQ(services[0].guid, std::optional<uint64_t>(0x0C0A7E0100030C23));
    EXPECT_EQ(world.BootLoader(0)->ModelId(), 0x13u);
    EXPECT_EQ(world.BootLoader(0)->FirmwareVersion(), 0x01040118u);
    EXPECT_TRUE(world.Devices().Match(0x000001).empty());
}

TEST(SimUnitIdentity, TheStateFolderIsNamedAfterTheGuid)
{
    ScratchDir dir;
    ScopedEnv stateHome("XDG_STATE_HOME", dir.Path().c_str());
    // The GUID is written as 16 lower-case hex digits with the leading zero kept, and the path
    // ends in a slash.
    EXPECT_EQ(UnitStateDir(0x0C0A7E0100030A2F), dir.Path() + "/corvane-control-deck/sim/unit-0c0a7e0100030a2f/");
}

TEST(SimUnitIdentity, FirmwareVersionFile)
{
    ScratchDir dir;
    const std::string file = dir.Path() + "/firmware-version";
    EXPECT_EQ(ReadFirmwareVersionFile(dir.Path(), 0x11), 0x11u) << "absent";
    // The folder new does not exist yet, so writing has to create it.
    ASSERT_TRUE(WriteFirmwareVersionFile(dir.Path() + "/new/", 0x0105000A));
    EXPECT_EQ(ReadAll(dir.Path() + "/new/firmware-version"), "0105000a\n");

    // Only eight lower-case hex digits, with or without a newline after them, count as a version.
    // Anything else gives the fallback 0x11 passed by the caller, just as an absent file does.
    struct Case {
        const char* text;
        uint32_t version;
    } cases[] = {
        {"0105000a\n", 0x0105000A},
        {"ffffffff", 0xFFFFFFFF},
        {"0105000A\n", 0x11},  // upper case is not ours
        {"105000a\n", 0x11},
        {"0105000a0\n", 0x11},
        {"0105000a \n", 0x11},
        {"zzzzzzzz\n", 0x11},
        {"", 0x11},
    };
    for (const Case& c : cases) {
        WriteAll(file, c.text);
        EXPECT_EQ(ReadFirmwareVersionFile(dir.Path(), 0x11), c.version) << c.text;
    }
}

TEST(SimUnitIdentity, SyntheticImageHeader)
{
    const std::vector<uint8_t> image = MakeSimFirmwareImage(0x13, 0x01050000, 0x100);
    ASSERT_EQ(image.size(), 0x100u);
    const uint8_t head[] = {'b', 'C', 'o', 'D'};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), image.begin()));
    // Two little-endian words: the model 0x13 and then 0x100, the size asked for.
    const std::vector<uint8_t> model(image.begin() + 0x08, image.begin() + 0x10);
    EXPECT_EQ(model, (std::vector<uint8_t>{0x13, 0, 0, 0, 0x00, 0x01, 0, 0}));
    // The version 0x01050000 is stored low byte first, so its 0x05 and 0x01 come last.
    const std::vector<uint8_t> version(image.begin() + 0x1C, image.begin() + 0x20);
    EXPECT_EQ(version, (std::vector<uint8_t>{0x00, 0x00, 0x05, 0x01}));
    EXPECT_EQ(image[0x28], 1);
    // The mark that keeps it out of a real unit, in header bytes no start request carries.
    EXPECT_EQ(std::string(image.begin() + 0x40, image.begin() + 0x50), "CorvaneSimulated");
    // Ten bytes were asked for, but the result grows to 0x60, or 96, bytes.
    EXPECT_EQ(MakeSimFirmwareImage(0x13, 1, 10).size(), 0x60u) << "never shorter than the header";

    ScratchDir dir;
    ASSERT_EQ(WriteSimFirmwareImage(dir.Path() + "/DeckXL.bcd", 0x13, 0x01050000, 0x100), 0);
    const std::string written = ReadAll(dir.Path() + "/DeckXL.bcd");
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), image);
    // Unlike the version file, an image is not given a missing folder; the call reports failure
    // with a value other than 0.
    EXPECT_NE(WriteSimFirmwareImage(dir.Path() + "/missing/DeckXL.bcd", 0x13, 1, 0x100), 0);
}

TEST_F(SimBootLoaderTest, TheBootInformationBlockIsLittleEndian)
{
    const auto block = BootInfo();
    // The array starts as zeros and the whole block is compared, so a stray value in any byte not
    // filled in below fails the test.
    std::array<uint8_t, 104> expected{};
    const uint8_t words[] = {'b', 'r', 'i', 'd', 'g', 'e', 'C', 'o', 0x01, 0x00, 0x02, 0x00};
    std::copy(std::begin(words), std::end(words), expected.begin());
    expected[0x18] = 0x13;
    const uint8_t version[] = {0x18, 0x01, 0x04, 0x01};  // 1.4 build 0x0118, the default
    std::copy(std::begin(version), std::end(version), expected.begin() + 0x34);
    EXPECT_EQ(block, expected);
}

TEST_F(SimBootLoaderTest, AResetTakesTheUnitOffTheBusForAWhile)
{
    // The write itself succeeds, and only later transfers time out while the unit is away.
    ASSERT_EQ(Send(Request(kSimProtocolWord, 1, bootloader::kCmdReset, {1})), kIOReturnSuccess);
    BootInfo(kIOReturnTimeout);
    // The boundary is exact: at 1,499,999 microseconds the unit is still away, and one more brings
    // it back at 1.5 seconds.
    clock.Advance(1'499'999);
    BootInfo(kIOReturnTimeout);
    clock.Advance(1);
    EXPECT_EQ(BootInfo()[0x0C], 1) << "halted in the boot loader";
    EXPECT_TRUE(unit->InBootLoader());

    ASSERT_EQ(Send(Request(kSimProtocolWord, 2, bootloader::kCmdReset, {0})), kIOReturnSuccess);
    clock.Advance(kSimDefaultResetUs);
    EXPECT_EQ(BootInfo()[0x0C], 0);
}

TEST_F(SimBootLoaderTest, AnswersEchoSequenceAndCommand)
{
    // An update can begin only inside the boot loader, so the unit is reset into it first and
    // given the time to return.
    ASSERT_EQ(Send(Request(kSimProtocolWord, 1, bootloader::kCmdReset, {1})), kIOReturnSuccess);
    clock.Advance(kSimDefaultResetUs);
    ASSERT_EQ(Send(Request(kSimProtocolWord, 0x1234, bootloader::kCmdBeginUpdate, {0, 0x13, 0x60})), kIOReturnSuccess);
    const auto r = Response();
    // Read in order: the protocol word 0x00020001, the sequence 0x1234 low byte first, the command
    // 4 and a zero byte, then the block size 0x4000, or 16384, and the status 0.
    const uint8_t head[16] = {0x01, 0x00, 0x02, 0x00, 0x34, 0x12, 0x04, 0x00,
                              0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), r.begin()));
}

TEST_F(SimBootLoaderTest, RequestsOfAnotherProtocolAreIgnored)
{
    // A foreign protocol word is no transfer error: the write succeeds and the unit does nothing
    // with it.
    ASSERT_EQ(Send(Request(kSimProtocolWord + 1, 1, bootloader::kCmdReset, {1})), kIOReturnSuccess);
    EXPECT_EQ(BootInfo()[0x0C], 0) << "no reset";
    ASSERT_EQ(Send(Request(0, 5, bootloader::kCmdBeginUpdate, {0})), kIOReturnSuccess);
    // All zeros means that no answer was written, not even a refusal with sequence 5.
    EXPECT_EQ(Response(), (std::array<uint8_t, 64>{}));
}

TEST_F(SimBootLoaderTest, AStartOutsideTheBootLoaderIsRefused)
{
    ASSERT_EQ(Send(Request(kSimProtocolWord, 3, bootloader::kCmdBeginUpdate, {0})), kIOReturnSuccess);
    const auto r = Response();
    EXPECT_EQ(r[8], 0) << "no block size";
    // A negative status in two's complement, such as -1, has 0xFF as its low byte; an accepted
    // start has 0 here.
    EXPECT_EQ(r[12], 0xFF) << "status below 0";
}

TEST_F(SimBootLoaderTest, OversizedDataAndUnknownAddressesAreRefused)
{
    // One byte more than the window holds. The size comes back as 0, so none of the data counts as
    // transferred.
    std::vector<uint8_t> data(bootloader::kRequestDataWindow + 1);
    uint32_t size = static_cast<uint32_t>(data.size());
    EXPECT_EQ(device->Write({0, 0xFFFF, bootloader::kRequestDataAddress}, data.data(), size, false, 1), kIOReturnError);
    EXPECT_EQ(size, 0u);
    // The transfer calls change size, so it is set again before each one.
    size = 4;
    EXPECT_EQ(device->Read({0, 0xFFFF, 0xC8030000}, data.data(), size, false, 1), kIOReturnError);
    size = 4;
    // The low part is the valid boot information address; only the high part 0xFFFE is wrong, so
    // both parts must be matched.
    EXPECT_EQ(device->Read({0, 0xFFFE, bootloader::kBootInfoAddress}, data.data(), size, false, 1), kIOReturnError);
}

TEST_F(SimBootLoaderTest, TheDeviceInterfaceGuardsOpenAndGeneration)
{
    std::array<uint8_t, 104> block{};
    uint32_t size = 104;
    // With the flag set, generation 2 is compared with the bus's and refused; the same number
    // passes below with the flag clear.
    EXPECT_EQ(device->Read(kBootInfo, block.data(), size, true, 2), kIOReturnBusGeneration);
    size = 104;
    EXPECT_EQ(device->Read(kBootInfo, block.data(), size, false, 2), kIOReturnSuccess) << "not checked";
    // After Close even the read that works in the other tests is refused.
    device->Close();
    size = 104;
    EXPECT_EQ(device->Read(kBootInfo, block.data(), size, false, 1), kIOReturnError);
}

TEST_F(SimBootLoaderTest, TheTraceRecordsEveryTransfer)
{
    // The hook sees each transfer before the unit acts on it, and its return value decides the
    // outcome: success lets the read through, busy stops the write.
    unit->SetFault([](const SimBootTransfer& t) { return t.kind == SimBootTransfer::Write ? kIOReturnBusy : kIOReturnSuccess; });
    BootInfo();
    EXPECT_EQ(Send(Request(kSimProtocolWord, 1, bootloader::kCmdReset, {1})), kIOReturnBusy);
    const auto trace = unit->Trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].kind, SimBootTransfer::Read);
    EXPECT_EQ(trace[0].addressLo, bootloader::kBootInfoAddress);
    EXPECT_EQ(trace[0].bytes.size(), 104u);
    // The refused write is still recorded with its bytes and its result, so a trace shows what the
    // host tried and not only what took effect. Byte 6 of the record is the command.
    EXPECT_EQ(trace[1].kind, SimBootTransfer::Write);
    EXPECT_EQ(trace[1].result, kIOReturnBusy);
    EXPECT_EQ(trace[1].bytes[6], bootloader::kCmdReset);
    EXPECT_FALSE(unit->InBootLoader()) << "a busy request does nothing";
}
