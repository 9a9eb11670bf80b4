/*
 * Checks how AVCIO carries quadlet, block and AV/C transfers to one simulated unit: what it tries
 * again, when it opens and closes its connection, and how it treats byte order, response lengths
 * and the shared response buffer. The tests script failures on the unit or the bus, send, then
 * compare the result with the unit's trace and coefficients. Waits are counted on the fixture's
 * virtual clock.
 */
#include "unit/AVCIO.h"

#include "AVCIOFixture.h"

#include <gtest/gtest.h>

using platform::sim::SimBus;
using platform::sim::SimTransfer;
using platform::sim::SimUnit;
using platform::sim::TransferKind;

namespace {

using AVCIOTest = AVCIOFixture;

// One call of each transfer kind against coefficient 87 (or a frame naming it).
int Call(AVCIO& io, TransferKind kind)
{
    // Eight header bytes, the last of them the pair count, then one pair of four bytes each:
    // coefficient 87 and value 1. The block write sends the pair alone, from frame + 8.
    static const uint8_t frame[] = {0x00, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, 0x01, 0, 0, 0, 87, 0, 0, 0, 1};
    uint32_t value = 0;
    const uint32_t length = 8;
    switch (kind) {
    case TransferKind::QuadletRead:
        return io.ReadQuadlet(87 * 4, 1, &value);
    case TransferKind::QuadletWrite:
        return io.WriteQuadlet(87 * 4, 1, 0x01000000);
    case TransferKind::BlockWrite:
        return io.WriteBlock(0x10000, 1, frame + 8, &length);
    default:
        return io.ExecuteAVC(frame, sizeof frame, nullptr);
    }
}

TEST_F(AVCIOTest, BusyAndTimeoutAreRetriedThreeTimesWithWaits)
{
    struct Row {
        std::vector<IOReturn> answers;   // scripted, in order; then the unit answers itself
        int result;
        size_t attempts;
        uint64_t waits;
    };
    // A wait follows every busy or timed-out attempt, the third included, so three such answers
    // cost three waits, while busy then error costs two attempts and one wait. In the third row
    // the fourth answer stays unused.
    const Row rows[] = {
        {{kIOReturnBusy, kIOReturnBusy, kIOReturnBusy}, kIOReturnBusy, 3, 3},
        {{kIOReturnTimeout, kIOReturnTimeout, kIOReturnTimeout}, kIOReturnTimeout, 3, 3},
        {{kIOReturnBusy, kIOReturnTimeout, kIOReturnBusy, kIOReturnBusy}, kIOReturnBusy, 3, 3},
        {{kIOReturnBusy}, 0, 2, 1},
        {{kIOReturnTimeout, kIOReturnBusy}, 0, 3, 2},
        {{kIOReturnBusy, kIOReturnError}, kIOReturnError, 2, 1},
        {{kIOReturnError}, kIOReturnError, 1, 0},
        {{kIOReturnDeviceRemoved}, kIOReturnDeviceRemoved, 1, 0},
        {{}, 0, 1, 0},
    };
    for (TransferKind kind :
         {TransferKind::QuadletRead, TransferKind::QuadletWrite, TransferKind::BlockWrite, TransferKind::AVC}) {
        for (const Row& row : rows) {
            AVCIO io(kNode, mUnit->Guid());
            // Drops answers an earlier row left unused, which would otherwise fail this row's
            // first attempts.
            mUnit->ClearScripts();
            mUnit->ClearTrace();
            for (IOReturn answer : row.answers)
                mUnit->Script(kind, answer);
            const uint64_t sleeps = mClock.Sleeps();
            const uint64_t slept = mClock.SleptUs();
            EXPECT_EQ(Call(io, kind), row.result) << static_cast<int>(kind) << " / " << row.answers.size();
            EXPECT_EQ(mUnit->Trace().size(), row.attempts) << static_cast<int>(kind) << " / " << row.answers.size();
            EXPECT_EQ(mClock.Sleeps() - sleeps, row.waits);
            EXPECT_EQ(mClock.SleptUs() - slept, row.waits * 600'000);
        }
    }
}

TEST_F(AVCIOTest, NodeIdZeroSendsNothing)
{
    AVCIO io(0, mUnit->Guid());
    EXPECT_FALSE(io.IsOpen());
    for (TransferKind kind :
         {TransferKind::QuadletRead, TransferKind::QuadletWrite, TransferKind::BlockWrite, TransferKind::AVC})
        EXPECT_EQ(Call(io, kind), -1);
    EXPECT_TRUE(mUnit->Trace().empty());
    EXPECT_EQ(mClock.Sleeps(), 0u);
}

TEST_F(AVCIOTest, FailedOpenIsTriedAgainAtTheNextTransfer)
{
    // The constructor uses up the first failure and the first transfer the second, so the next
    // transfer's open succeeds. A transfer without a connection returns -1, not the open's error.
    mBus.ScriptOpen(kNode, kIOReturnError, 2);
    AVCIO io(kNode, mUnit->Guid());
    EXPECT_FALSE(io.IsOpen());
    EXPECT_EQ(Call(io, TransferKind::QuadletRead), -1);   // second open fails too: nothing sent
    EXPECT_TRUE(mUnit->Trace().empty());
    EXPECT_EQ(Call(io, TransferKind::QuadletRead), 0);
    EXPECT_TRUE(io.IsOpen());
    EXPECT_EQ(mBus.OpenConnections(), 1u);
}

TEST_F(AVCIOTest, ReleaseClosesTheConnection)
{
    // A new object is already held once, so after Retain it takes two Releases to close the
    // connection. The test neither deletes io nor uses it after the second.
    auto* io = new AVCIO(kNode, mUnit->Guid());
    io->Retain();
    EXPECT_EQ(mBus.OpenConnections(), 1u);
    io->Release();
    EXPECT_EQ(mBus.OpenConnections(), 1u);
    io->Release();
    EXPECT_EQ(mBus.OpenConnections(), 0u);
}

TEST_F(AVCIOTest, QuadletWordsAreTheBusBytesReversed)
{
    AVCIO io(kNode, mUnit->Guid());
    mUnit->SetCoefficient(5, 0x11223344);
    uint32_t word = 0;
    ASSERT_EQ(io.ReadQuadlet(5 * 4, 1, &word), 0);
    EXPECT_EQ(word, 0x44332211u);
    ASSERT_EQ(io.WriteQuadlet(6 * 4, 1, 0x04030201), 0);
    EXPECT_EQ(mUnit->Coefficient(6), 0x01020304u);
    // Only the low 16 bits of address_hi count.
    ASSERT_EQ(io.ReadQuadlet(5 * 4, 0xABCD0001, &word), 0);
    EXPECT_EQ(mUnit->Trace().back().addressHi, 0x0001);
}

TEST_F(AVCIOTest, ReadWordIsReversedAfterEveryAttempt)
{
    AVCIO io(kNode, mUnit->Guid());
    mUnit->SetCoefficient(5, 0x11223344);
    // Every attempt fails and still reverses the caller's word: 0xA1B2C3D4 becomes 0xD4C3B2A1,
    // then 0xA1B2C3D4, then 0xD4C3B2A1.
    mUnit->Script(TransferKind::QuadletRead, kIOReturnBusy, 3);
    uint32_t word = 0xA1B2C3D4;
    EXPECT_EQ(io.ReadQuadlet(5 * 4, 1, &word), kIOReturnBusy);
    EXPECT_EQ(word, 0xD4C3B2A1u);   // three reversals of an untouched word
    // The busy attempt reverses the leftover word once more; the second attempt then replaces it
    // with the unit's bytes, reversed.
    mUnit->Script(TransferKind::QuadletRead, kIOReturnBusy, 1);
    EXPECT_EQ(io.ReadQuadlet(5 * 4, 1, &word), 0);
    EXPECT_EQ(word, 0x44332211u);
}

TEST_F(AVCIOTest, BlockBytesGoUnchanged)
{
    AVCIO io(kNode, mUnit->Guid());
    const uint8_t pairs[] = {0, 0, 0, 7, 0xDE, 0xAD, 0xBE, 0xEF};
    const uint32_t length = sizeof pairs;
    ASSERT_EQ(io.WriteBlock(0x10000, 1, pairs, &length), 0);
    EXPECT_EQ(mUnit->Trace().back().data, std::vector<uint8_t>(pairs, pairs + 8));
    EXPECT_EQ(mUnit->Coefficient(7), 0xDEADBEEFu);
}

// Sets coefficients 0 to pairs - 1 to 1, in 8 header bytes and 8 per pair. Count and index fill
// one byte each, so pairs must not exceed 255.
std::vector<uint8_t> ControlFrame(uint32_t pairs)
{
    std::vector<uint8_t> frame = {0x00, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, static_cast<uint8_t>(pairs)};
    for (uint32_t i = 0; i < pairs; ++i)
        frame.insert(frame.end(), {0, 0, 0, static_cast<uint8_t>(i), 0, 0, 0, 1});
    return frame;
}

TEST_F(AVCIOTest, UnwantedResponsesNeverRunPastTheSharedBuffer)
{
    const std::vector<uint8_t> frame = ControlFrame(100);   // 808 bytes: longer than the shared buffer
    EXPECT_EQ(AVCIO(kNode, mUnit->Guid()).ExecuteAVC(frame.data(), static_cast<uint32_t>(frame.size()), nullptr), 0);
    EXPECT_EQ(mUnit->Trace().back().response.size(), 512u);

    AllocateAVCResponseBuffer();
    ASSERT_NE(g_AVCResponseBuffer, nullptr);
    EXPECT_EQ(AVCIO(kNode, mUnit->Guid()).ExecuteAVC(frame.data(), static_cast<uint32_t>(frame.size()), nullptr), 0);
    EXPECT_EQ(g_AVCResponseBuffer[0], 0x09);
    // The last of the 512 bytes kept. It is the low byte of pair 62's value (8 + 62 * 8 + 7 =
    // 511), so it is 1 and differs from a zeroed buffer.
    EXPECT_EQ(g_AVCResponseBuffer[511], frame[511]);
    FreeAVCResponseBuffer();
    EXPECT_EQ(g_AVCResponseBuffer, nullptr);
}

TEST_F(AVCIOTest, ResponseLengthComesBack)
{
    AVCIO io(kNode, mUnit->Guid());
    const std::vector<uint8_t> frame = ControlFrame(2);
    std::vector<uint8_t> response(64);
    // Goes in as the room in response and comes back as the bytes received, 8 + 2 * 8 = 24, so it
    // is set again before the second call.
    uint32_t length = 64;
    ASSERT_EQ(io.ExecuteAVC(frame.data(), static_cast<uint32_t>(frame.size()), response.data(), &length), 0);
    EXPECT_EQ(length, 24u);
    mUnit->Script(TransferKind::AVC, kIOReturnError);
    length = 64;
    EXPECT_EQ(io.ExecuteAVC(frame.data(), static_cast<uint32_t>(frame.size()), response.data(), &length),
              kIOReturnError);
    EXPECT_EQ(length, 0u);
}

} // namespace
