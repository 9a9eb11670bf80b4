// The register transport over the FireWire character device, run against a fake of the kernel's
// ioctl ABI that serves the simulated unit.
#include "platform/Clock.h"
#include "platform/linux/CdevEvents.h"
#include "platform/linux/CdevFireWireAudio.h"
#include "tests/support/CdevTestUnits.h"
#include "tests/support/SimFireWireCdev.h"
#include "sim/SimBus.h"
#include "sim/SimUnit.h"
#include "unit/AVCIO.h"

#include <gtest/gtest.h>
#include <linux/firewire-constants.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;
using platform::sim::SimUnit;
using platform::sim::TransferKind;
using namespace platform::linux_backend::cdev_test;

namespace {

// Drives the transport through its public calls while a simulated bus, a fake of the character
// devices and a virtual clock take the place of hardware and time. A test opens a connection by
// GUID, sends a transfer through it, then checks both ends: the result the caller gets and what
// the unit or the fake recorded. Faults are scripted into the unit or the fake before the call
// that meets them. Because the clock is virtual, waits cost no real time and can be compared to
// the microsecond. The two tests at the end call the code mappings and the FCP matcher directly,
// without the fixture.
constexpr FWAddress kBlockList{0, 0x0001, 0x00010000};

class CdevTransport : public ::testing::Test {
protected:
    CdevTransport()
    {
        // Rate code 2 comes back as byte 15 of this unit's AV/C answer, so tests that use a second
        // unit give it another code.
        mUnitA = Plug(kNodeA, 0x0A2F, 2);
        mCdev.Attach(mBus);
    }

    std::shared_ptr<SimUnit> Plug(uint32_t node, uint16_t serial, int rateCode)
    {
        return PlugTracedUnit(mBus, node, serial, rateCode);
    }

    FWAConnectionRef OpenA()
    {
        // A failed EXPECT does not end the test, so after a failed Open the caller goes on with
        // whatever the reference then holds. ASSERT cannot be used in a function that returns a
        // value.
        FWAConnectionRef ref = kNoFWAConnection;
        EXPECT_EQ(mTransport.Open(mUnitA->Guid(), kNodeA, &ref), kIOReturnSuccess);
        return ref;
    }

    // Declaration order matters from here on: the clock must exist before the object that installs
    // it, and the transport, declared after the fake and the log, is destroyed before both, so its
    // callbacks never outlive what they use.
    VirtualClock mClock;
    ScopedClock mScopedClock{mClock};
    sim::SimBus mBus;
    SimFireWireCdev mCdev;
    std::vector<std::string> mLog;
    // The nodes come from a callback and not a fixed list, because tests plug and unplug units
    // after the transport is built.
    CdevFireWireAudio mTransport{mCdev, [this] { return mCdev.UnitNodes(); },
                                 [this](const std::string& line) { mLog.push_back(line); }};
    std::shared_ptr<SimUnit> mUnitA;
};

// The GUID decides and the node is a hint only: unit A's GUID with unit B's node still reaches A,
// while A's node with a GUID one higher finds nothing.
TEST_F(CdevTransport, OpenFindsTheUnitByItsGuidAndNeverAnotherDevice)
{
    auto unitB = Plug(kNodeB, 0x0B00, 1);
    struct Row {
        uint64_t guid;
        uint32_t node;   // the caller's hint
        IOReturn result;
        SimUnit* unit;   // where a write through the connection lands
    };
    const Row rows[] = {
        {mUnitA->Guid(), kNodeA, kIOReturnSuccess, mUnitA.get()},
        {unitB->Guid(), kNodeB, kIOReturnSuccess, unitB.get()},
        {mUnitA->Guid(), kNodeB, kIOReturnSuccess, mUnitA.get()},   // a hint of another unit's node
        {mUnitA->Guid() + 1, kNodeA, kIOReturnError, nullptr},      // a unit's node, not the GUID's
        {SimFireWireCdev::kLocalGuid, SimFireWireCdev::kLocalNodeId, kIOReturnError, nullptr},
        {0, kNodeA, kIOReturnError, nullptr},
    };
    // Each successful row writes a new number, 101, 102 and 103. In the third row a write that
    // went to unit B would leave A at 101 and fail the check.
    uint32_t written = 100;
    for (const Row& row : rows) {
        FWAConnectionRef ref = kNoFWAConnection;
        EXPECT_EQ(mTransport.Open(row.guid, row.node, &ref), row.result) << std::hex << row.guid;
        // A failed Open must leave the reference at kNoFWAConnection, so that a caller can test
        // either the result or the reference.
        EXPECT_EQ(ref != kNoFWAConnection, row.result == kIOReturnSuccess) << std::hex << row.guid;
        if (!row.unit)
            continue;
        ASSERT_EQ(mTransport.WriteQuadlet(ref, kCoeff91, ++written), kIOReturnSuccess);
        EXPECT_EQ(row.unit->Coefficient(91), written) << std::hex << row.guid << " at " << row.node;
    }
    // Only the connections made keep a file open.
    EXPECT_EQ(mCdev.OpenFiles(), 3u);
}

TEST_F(CdevTransport, QuadletsAreHostNumbersAndBlocksTravelUnchanged)
{
    const FWAConnectionRef ref = OpenA();
    ASSERT_EQ(mTransport.WriteQuadlet(ref, kCoeff91, 0x00000004), kIOReturnSuccess);
    EXPECT_EQ(mUnitA->Coefficient(91), 4u);
    uint32_t value = 0;
    ASSERT_EQ(mTransport.ReadQuadlet(ref, kCoeff91, &value), kIOReturnSuccess);
    EXPECT_EQ(value, 4u);

    // Two index and value pairs, each number a big-endian quadlet: index 3 takes 0x1234 and index
    // 85 takes 0x1FF. The caller lays out these bytes itself, unlike the plain integers given to
    // the quadlet calls.
    const uint8_t pairs[] = {0, 0, 0, 3, 0x00, 0x00, 0x12, 0x34, 0, 0, 0, 85, 0, 0, 0x01, 0xFF};
    ASSERT_EQ(mTransport.WriteBlock(ref, kBlockList, sizeof pairs, pairs), kIOReturnSuccess);
    EXPECT_EQ(mUnitA->Coefficient(3), 0x1234u);
    EXPECT_EQ(mUnitA->Coefficient(85), 0x1FFu);

    const auto trace = mUnitA->Trace();
    // Exactly three entries also shows that Open added no transfer of its own to the trace.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].kind, TransferKind::QuadletWrite);
    EXPECT_EQ(trace[1].kind, TransferKind::QuadletRead);
    EXPECT_EQ(trace[2].kind, TransferKind::BlockWrite);
    EXPECT_EQ(trace[2].data, std::vector<uint8_t>(std::begin(pairs), std::end(pairs)));
}

TEST_F(CdevTransport, AFailedReadLeavesTheValueAlone)
{
    const FWAConnectionRef ref = OpenA();
    mUnitA->Script(TransferKind::QuadletRead, kIOReturnError);
    // A value that is neither zero nor the unit's answer shows up a transport that clears the
    // output or copies a failed reply into it.
    uint32_t value = 0xABCD;
    EXPECT_EQ(mTransport.ReadQuadlet(ref, kCoeff91, &value), kIOReturnError);
    EXPECT_EQ(value, 0xABCDu);
}

TEST_F(CdevTransport, AVCCommandGetsTheUnitsAnswerThroughOurResponseRange)
{
    const FWAConnectionRef ref = OpenA();
    const std::vector<uint8_t> command = StatusFrame();
    uint8_t response[64] = {};
    // The length works both ways: the buffer's size going in, the bytes stored coming out. It has
    // to be set again before the next call, which would otherwise see the last answer's length as
    // its room.
    uint32_t length = sizeof response;
    ASSERT_EQ(mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
              kIOReturnSuccess);
    ASSERT_EQ(length, command.size());
    EXPECT_EQ(response[0], 0x0C);   // STABLE
    EXPECT_EQ(response[15], 2);     // coefficient 84: 48 kHz
    // The answer arrives as a request from the unit to our address range, and the kernel holds
    // such a request until the client responds to it. A count above zero would mean that one was
    // left pending.
    EXPECT_EQ(mCdev.UnreleasedRequests(), 0u);

    // A short buffer gets the first bytes of the answer.
    length = 4;
    ASSERT_EQ(mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
              kIOReturnSuccess);
    EXPECT_EQ(length, 4u);
}

TEST_F(CdevTransport, InterimAnswersAreSkippedUntilTheFinalOneOrTheTimeOut)
{
    struct Row {
        uint64_t finalAfterUs;
        IOReturn result;
        uint64_t waitedUs;
    };
    // The first final answer comes at 3 s and ends the wait at that moment. The second would come
    // one second past the limit, so the call must give up at the limit itself, not when the answer
    // arrives.
    const Row rows[] = {
        {3'000'000, kIOReturnSuccess, 3'000'000},
        {CdevNode::kAVCFinalTimeoutUs + 1'000'000, kIOReturnTimeout, CdevNode::kAVCFinalTimeoutUs},
    };
    for (const Row& row : rows) {
        FWAConnectionRef ref = OpenA();
        // The unit now sends INTERIM first and its final answer after the given time. INTERIM must
        // neither be returned to the caller nor end the wait.
        mCdev.SetInterim(true, row.finalAfterUs);
        const std::vector<uint8_t> command = StatusFrame();
        uint8_t response[64] = {};
        uint32_t length = sizeof response;
        const uint64_t start = mClock.NowUs();
        EXPECT_EQ(mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
                  row.result);
        EXPECT_EQ(mClock.NowUs() - start, row.waitedUs);
        if (row.result == kIOReturnSuccess) {
            EXPECT_EQ(response[0], 0x0C);
        }
        mTransport.Close(ref);
    }
}

TEST_F(CdevTransport, AnUnansweredCommandTimesOut)
{
    const FWAConnectionRef ref = OpenA();
    mUnitA->Script(TransferKind::AVC, kIOReturnTimeout);
    const std::vector<uint8_t> command = StatusFrame();
    uint8_t response[64] = {};
    uint32_t length = sizeof response;
    const uint64_t start = mClock.NowUs();
    EXPECT_EQ(mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
              kIOReturnTimeout);
    // With no INTERIM the response limit applies instead of the final one. Waiting exactly one
    // limit also rules out a second attempt with a full wait of its own.
    EXPECT_EQ(mClock.NowUs() - start, CdevNode::kAVCResponseTimeoutUs);
}

// Both units get the same command, so their answers echo the same bytes and FcpAnswers alone
// cannot tell them apart. The rate codes 2 and 4 in byte 15 show whose answer was taken.
TEST_F(CdevTransport, ConnectionsToTwoUnitsEachTakeTheirOwnAnswers)
{
    auto unitB = Plug(kNodeB, 0x0B00, 4);
    mCdev.SetInterim(true, 1000);
    FWAConnectionRef a = OpenA();
    FWAConnectionRef b = kNoFWAConnection;
    ASSERT_EQ(mTransport.Open(unitB->Guid(), kNodeB, &b), kIOReturnSuccess);
    const std::vector<uint8_t> command = StatusFrame();
    // The second round matters because by then each file has also heard the other unit's answers
    // and must pass over them.
    for (int round = 0; round < 2; ++round) {
        for (auto [ref, rate] : {std::pair{a, 2}, std::pair{b, 4}}) {
            uint8_t response[64] = {};
            uint32_t length = sizeof response;
            ASSERT_EQ(mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
                      kIOReturnSuccess);
            EXPECT_EQ(response[15], rate) << round;
        }
    }
    // Each file lets go of every answer it hears, its own and the other unit's, at its next transfer.
    uint32_t value = 0;
    EXPECT_EQ(mTransport.ReadQuadlet(a, kCoeff91, &value), kIOReturnSuccess);
    EXPECT_EQ(mTransport.ReadQuadlet(b, kCoeff91, &value), kIOReturnSuccess);
    EXPECT_EQ(mCdev.UnreleasedRequests(), 0u);
}

TEST_F(CdevTransport, BusyAnswersAreRetriedByTheConnection)
{
    // AVCIO reaches the bus through the installed transport, so this has to come first and stay in
    // place until io is released.
    ScopedFireWireAudio installed(mTransport);
    auto* io = new AVCIO(kNodeA, mUnitA->Guid());   // reference counted: the last Release deletes it
    struct Row {
        int busy;
        int result;
        uint64_t waitedUs;
    };
    // Three attempts are the limit. Two busy answers cost two waits and the third request
    // succeeds; three busy answers cost three waits, since the last refusal is waited out too, and
    // then busy is returned.
    const Row rows[] = {
        {2, 0, 2 * AVCIO::kRetryWaitUs},
        {3, kIOReturnBusy, 3 * AVCIO::kRetryWaitUs},
    };
    for (const Row& row : rows) {
        mCdev.ScriptRcode(RCODE_BUSY, row.busy);
        const size_t sent = mCdev.RequestsSent();
        // The scripted count is used up within a row, so differences from these starting marks
        // belong to that row alone.
        const uint64_t slept = mClock.SleptUs();
        uint32_t value = 0;
        EXPECT_EQ(io->ReadQuadlet(91 * 4, 0x0001, &value), row.result);
        EXPECT_EQ(mCdev.RequestsSent() - sent, 3u);
        EXPECT_EQ(mClock.SleptUs() - slept, row.waitedUs);
    }
    io->Release();
}

TEST_F(CdevTransport, ARequestCaughtByABusResetIsSentAgainInTheNewGeneration)
{
    // The reset event may come before or after the refusal of the request it caught.
    for (uint64_t eventDelayUs : {uint64_t{0}, uint64_t{5000}}) {
        const FWAConnectionRef ref = OpenA();
        // The trace is cleared so that the single entry checked below is this round's write: the
        // refused request never reached the unit, and the repeat reached it once.
        mUnitA->ClearTrace();
        const uint32_t generation = mCdev.Generation();
        mCdev.ResetBusOnNextRequest(eventDelayUs);
        EXPECT_EQ(mTransport.WriteQuadlet(ref, kCoeff91, 3), kIOReturnSuccess) << eventDelayUs;
        EXPECT_EQ(mCdev.Generation(), generation + 1);
        ASSERT_EQ(mUnitA->Trace().size(), 1u) << eventDelayUs;
        EXPECT_EQ(mUnitA->Coefficient(91), 3u);
        mTransport.Close(ref);
    }
}

TEST_F(CdevTransport, AVanishedDeviceAnswersDeviceRemoved)
{
    const FWAConnectionRef ref = OpenA();
    mBus.Unplug(*mUnitA);
    mCdev.Devices();   // the fake sees the unit leave; the kernel shuts its device down after a delay
    // Until this delay has passed the fake still has the device, so the removed result is expected
    // only after the clock moves.
    mClock.Advance(SimFireWireCdev::kShutdownDelayUs);
    uint32_t value = 0;
    EXPECT_EQ(mTransport.ReadQuadlet(ref, kCoeff91, &value), kIOReturnDeviceRemoved);
    EXPECT_EQ(mTransport.WriteBlock(ref, kBlockList, 4, reinterpret_cast<const uint8_t*>("abcd")),
              kIOReturnDeviceRemoved);
    const std::vector<uint8_t> command = StatusFrame();
    uint8_t response[64] = {};
    uint32_t length = sizeof response;
    EXPECT_EQ(mTransport.ExecuteAVC(ref, command.data(), static_cast<uint32_t>(command.size()), response, &length),
              kIOReturnDeviceRemoved);
    FWAConnectionRef again = kNoFWAConnection;
    // Open gives the general error here, not device removed: with the unit gone, no node carries
    // its GUID, just as with an unknown one. The shared pointer keeps the unplugged unit alive to
    // ask it.
    EXPECT_EQ(mTransport.Open(mUnitA->Guid(), kNodeA, &again), kIOReturnError);
    // Closing must succeed on a dead device too, or its file would stay open.
    EXPECT_EQ(mTransport.Close(ref), kIOReturnSuccess);
    EXPECT_EQ(mCdev.OpenFiles(), 0u);
}

TEST_F(CdevTransport, ANodeTheUserMayNotOpenIsReportedAndLoggedOnlyWhenNoOtherIsTheUnit)
{
    // The host's controller is often root's alone; that says nothing while the unit opens.
    mCdev.SetPermissionDenied("/dev/fw0", true);
    FWAConnectionRef first = kNoFWAConnection;
    EXPECT_EQ(mTransport.Open(mUnitA->Guid(), kNodeA, &first), kIOReturnSuccess);
    EXPECT_TRUE(mLog.empty());

    mCdev.SetPermissionDenied("/dev/fw0", false);
    mCdev.SetPermissionDenied("/dev/fw1", true);
    FWAConnectionRef ref = kNoFWAConnection;
    // The only node that could be the unit is closed to the user, so the answer is not permitted
    // instead of the general error, and the log names the path to look at.
    EXPECT_EQ(mTransport.Open(mUnitA->Guid(), kNodeA, &ref), kIOReturnNotPermitted);
    EXPECT_EQ(ref, kNoFWAConnection);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_NE(mLog[0].find("/dev/fw1"), std::string::npos);
}

TEST(CdevCodes, ResponseCodesAndErrnoBecomeTheTransfersResults)
{
    struct Rcode {
        uint32_t rcode;
        IOReturn result;
    };
    // Busy and a changed generation keep results of their own because a repeat can cure them, as
    // the tests above show. Two codes fold into a time out, and the remaining failures into the
    // general error.
    const Rcode rcodes[] = {
        {0x00, kIOReturnSuccess},       {0x12, kIOReturnBusy},   {0x13, kIOReturnBusGeneration},
        {0x11, kIOReturnTimeout},       {0x14, kIOReturnTimeout}, {0x10, kIOReturnError},
        {0x04, kIOReturnError},         {0x05, kIOReturnError},   {0x06, kIOReturnError},
        {0x07, kIOReturnError},         {0xFF, kIOReturnError},
    };
    for (const Rcode& row : rcodes)
        EXPECT_EQ(IOReturnFromRcode(row.rcode), row.result) << row.rcode;

    struct Errno {
        int error;
        IOReturn result;
    };
    const Errno errnos[] = {
        {ENODEV, kIOReturnDeviceRemoved}, {ENOENT, kIOReturnDeviceRemoved}, {EACCES, kIOReturnNotPermitted},
        {EPERM, kIOReturnNotPermitted},   {EBUSY, kIOReturnBusy},           {EAGAIN, kIOReturnBusy},
        {EINVAL, kIOReturnError},         {EIO, kIOReturnError},
    };
    for (const Errno& row : errnos)
        EXPECT_EQ(IOReturnFromErrno(row.error), row.result) << row.error;
}

// Each refused row departs from the first in one respect. Six bytes are enough to match, up to the
// end of the maker's ID, as the INTERIM row shows; what follows may differ from the command.
TEST(CdevCodes, AnFcpFrameAnswersOnlyTheCommandItEchoes)
{
    const std::vector<uint8_t> command = StatusFrame();
    struct Row {
        std::vector<uint8_t> frame;
        bool answers;
    };
    const Row rows[] = {
        {{0x0C, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03}, true},
        {{0x0F, 0xFF, 0x00, 0x0C, 0x0A, 0x7E}, true},           // INTERIM still answers it
        {{0x01, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03}, false},    // a command, not a response
        {{0x0C, 0x08, 0x00, 0x0C, 0x0A, 0x7E, 0x03}, false},    // another subunit
        {{0x0C, 0xFF, 0x02, 0x0C, 0x0A, 0x7E, 0x03}, false},    // another opcode
        {{0x0C, 0xFF, 0x00, 0x0C, 0x0A, 0x7F, 0x03}, false},    // another maker
        {{0x0C, 0xFF, 0x00, 0x0C}, false},                      // too short for the maker's ID
        {{0x0C, 0xFF}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FcpAnswers(command.data(), static_cast<uint32_t>(command.size()), row.frame.data(),
                             static_cast<uint32_t>(row.frame.size())),
                  row.answers);
}

} // namespace
