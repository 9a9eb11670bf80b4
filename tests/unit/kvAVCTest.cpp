/*
 * Drives a kvAVC against a simulated unit and checks the recorded bus transfers, the returned
 * codes, the stderr text and the device's reference count. Open probes coefficient 0 and records
 * in three global flags which transfer kinds work; SetValues and GetValues then use those flags to
 * choose between a block write, single quadlets and one AV/C command. Tests of the value calls
 * therefore attach first and overwrite the flags afterwards, because the probe would replace
 * anything set earlier. For damaged answers, a forwarding bus sits between kvAVC and the simulator
 * and alters the response after a successful command.
 */
#include "unit/kvAVC.h"

#include "AVCIOFixture.h"
#include "unit/AVCIO.h"
#include "unit/DebugLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using platform::sim::SimBus;
using platform::sim::SimTransfer;
using platform::sim::SimUnit;
using platform::sim::TransferKind;

namespace {

class kvAVCTest : public AVCIOFixture {
protected:
    kvAVCTest()
    {
        // The fixture owns this first reference. A successful Open adds a second, so the tests
        // expect a count of 2 while attached and 1 once detached.
        mDevice = new AVCIO(kNode, mUnit->Guid());
        // The flags are globals and outlive a single test, so they are cleared here to keep one
        // test's probe results out of the next.
        g_QuadletReadOK = g_BlockWriteOK = g_QuadletWriteOK = false;
    }
    ~kvAVCTest() override
    {
        // Close gives back the reference taken by Open before the fixture drops its own. Tests
        // that never opened mAVC, or have closed it already, also pass through here.
        mAVC.Close();
        mDevice->Release();
    }
    // Opens the unit and then drops the transfers made by the probe and the boot block reads, so
    // that index 0 of the trace is the first transfer of the call under test.
    void Attach()
    {
        ASSERT_EQ(mAVC.Open(mDevice), 0);
        mUnit->ClearTrace();
    }
    // Call this after Attach: Open writes the same three flags from its probe and would undo the
    // choice made here.
    void UseKinds(bool quadletRead, bool blockWrite, bool quadletWrite)
    {
        g_QuadletReadOK = quadletRead;
        g_BlockWriteOK = blockWrite;
        g_QuadletWriteOK = quadletWrite;
    }

    AVCIO* mDevice = nullptr;
    kvAVC mAVC;
};

// The AV/C frame written out byte by byte, as the unit must see it.
std::vector<uint8_t> Frame(uint8_t type, const std::vector<CoeffValue>& pairs)
{
    // The header is 8 bytes and ends with the number of pairs; each pair adds 8 more, number
    // first, then value, most significant byte first. The pair {87, 1} becomes 0 0 0 87 0 0 0 1,
    // so a frame for two pairs is 24 bytes long.
    std::vector<uint8_t> frame = {type, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, static_cast<uint8_t>(pairs.size())};
    for (const CoeffValue& pair : pairs)
        for (uint32_t word : {pair.id, pair.value})
            frame.insert(frame.end(), {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                       static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)});
    return frame;
}

// Builds pairs with consecutive numbers and values counting up from 0x100. Pairs(3, 10) gives {10,
// 0x100}, {11, 0x101}, {12, 0x102}, so a written coefficient can be told from one that still reads
// 0.
std::vector<CoeffValue> Pairs(uint32_t count, uint32_t firstId = 0)
{
    std::vector<CoeffValue> pairs;
    for (uint32_t i = 0; i < count; ++i)
        pairs.push_back(CoeffValue{firstId + i, 0x100 + i});
    return pairs;
}

// The probe reads coefficient 0 and writes the same word back twice, once by block and once by
// quadlet. Testing both kinds of write this way leaves the unit's value unchanged, which the check
// on Coefficient(0) confirms.
TEST_F(kvAVCTest, OpenProbesCoefficientZeroThenReadsTheBootBlock)
{
    mUnit->SetCoefficient(0, 0x11223344);
    mUnit->ClearTrace();
    testing::internal::CaptureStderr();
    ASSERT_EQ(mAVC.Open(mDevice), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "  kvAVC::Open() : SUCCESS\n");

    const std::vector<SimTransfer> trace = mUnit->Trace();
    // Three probe transfers come first, then 26 quadlets of boot block. The loop below relies on
    // that order, and the size must be asserted before the trace is indexed.
    ASSERT_EQ(trace.size(), 3u + 26u);
    EXPECT_EQ(trace[0].kind, TransferKind::QuadletRead);
    EXPECT_EQ(trace[0].addressHi, 0x0001);
    EXPECT_EQ(trace[0].addressLo, 0u);
    EXPECT_EQ(trace[1].kind, TransferKind::BlockWrite);
    EXPECT_EQ(trace[1].addressLo, 0u);
    // The block write carries raw bytes, most significant first, while the quadlet write two lines
    // further on is compared as a number. Both stand for the same word.
    EXPECT_EQ(trace[1].data, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(trace[2].kind, TransferKind::QuadletWrite);
    EXPECT_EQ(trace[2].value, 0x11223344u);
    for (uint32_t i = 0; i < 26; ++i) {
        EXPECT_EQ(trace[3 + i].kind, TransferKind::QuadletRead);
        EXPECT_EQ(trace[3 + i].addressHi, 0xFFFF);
        // The boot block is read at consecutive quadlet addresses from 0xC8020000; with i = 25 the
        // last one is 0xC8020064.
        EXPECT_EQ(trace[3 + i].addressLo, 0xC8020000u + 4 * i);
    }
    EXPECT_EQ(mUnit->Coefficient(0), 0x11223344u);
    EXPECT_TRUE(g_QuadletReadOK);
    EXPECT_TRUE(g_BlockWriteOK);
    EXPECT_TRUE(g_QuadletWriteOK);
    EXPECT_TRUE(mAVC.mValid);
    EXPECT_EQ(mAVC.mBootInfo[0], 0x64697262u);   // "brid", little-endian
    EXPECT_EQ(mAVC.mBootInfo[1], 0x6F436567u);   // "geCo"
    EXPECT_EQ(mAVC.mBootInfo[13], 0x01020304u);
    // One reference belongs to the fixture and one to the attached mAVC.
    EXPECT_EQ(mDevice->RefCount(), 2u);
}

TEST_F(kvAVCTest, ProbeFlagsFollowWhatTheUnitAccepts)
{
    struct Row {
        TransferKind disabled;
        bool quadletRead, blockWrite, quadletWrite;
    };
    const Row rows[] = {
        {TransferKind::BlockWrite, true, false, true},
        {TransferKind::QuadletWrite, true, true, false},
        {TransferKind::AVC, true, true, true},
    };
    for (const Row& row : rows) {
        // Each row needs its own object, because opening an attached kvAVC again with the same
        // device returns at once and would not probe.
        kvAVC avc;
        // Both writes are enabled again first, since the row before left one of them off. Only the
        // row's own kind is then disabled. The AVC row expects all three flags set, because Open
        // does not probe that kind.
        mUnit->SetCapability(TransferKind::BlockWrite, true);
        mUnit->SetCapability(TransferKind::QuadletWrite, true);
        mUnit->SetCapability(row.disabled, false);
        ASSERT_EQ(avc.Open(mDevice), 0);
        EXPECT_EQ(g_QuadletReadOK, row.quadletRead);
        EXPECT_EQ(g_BlockWriteOK, row.blockWrite);
        EXPECT_EQ(g_QuadletWriteOK, row.quadletWrite);
    }
}

// Without a good read there is no known word to write back, and writing anything else would change
// coefficient 0. The probe must then skip both writes, leave all three flags false and still let
// Open succeed.
TEST_F(kvAVCTest, ProbeNeverWritesBackAWordItFailedToRead)
{
    mUnit->SetCoefficient(0, 0x7FFF);
    // High address 0x0001 with low address 0 is where the probe reads coefficient 0.
    mUnit->Script(TransferKind::QuadletRead, 0x0001, 0, kIOReturnError);
    mUnit->ClearTrace();
    ASSERT_EQ(mAVC.Open(mDevice), 0);
    for (const SimTransfer& transfer : mUnit->Trace())
        EXPECT_EQ(transfer.kind, TransferKind::QuadletRead);
    EXPECT_EQ(mUnit->Coefficient(0), 0x7FFFu);
    EXPECT_FALSE(g_QuadletReadOK);
    EXPECT_FALSE(g_BlockWriteOK);
    EXPECT_FALSE(g_QuadletWriteOK);
    // Every list then goes by the AV/C command.
    CoeffValue dim{87, 1};
    mUnit->ClearTrace();
    EXPECT_EQ(mAVC.SetValues(&dim, 1), 0);
    EXPECT_EQ(mUnit->Trace().back().data, Frame(0x00, {dim}));
}

// A failed boot block read makes Open return that error, give back its reference and leave mValid
// false. The log line depends on the error: a general error is printed as its plain code, a
// removed device with its own number and name.
TEST_F(kvAVCTest, ThirdBootBlockReadFailingLeavesTheUnitDetached)
{
    struct Row {
        IOReturn error;
        const char* log;
    };
    const Row rows[] = {
        {kIOReturnError, "  kvAVC::Open() : failed (e00002bc)\n"},
        {kIOReturnDeviceRemoved, "  kvAVC::Open() failed: 0xE0000050 (BCO_STATUS_DEVICE_REMOVED)\n"},
    };
    for (const Row& row : rows) {
        kvAVC avc;
        mUnit->ClearTrace();
        // This is the third boot block quadlet: 0xC8020000 + 2 * 4 = 0xC8020008. The trace then
        // holds the three probe transfers and three reads, with the failing read last.
        mUnit->Script(TransferKind::QuadletRead, 0xFFFF, 0xC8020008, row.error);
        testing::internal::CaptureStderr();
        EXPECT_EQ(avc.Open(mDevice), row.error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.log);
        const std::vector<SimTransfer> trace = mUnit->Trace();
        ASSERT_EQ(trace.size(), 3u + 3u);
        EXPECT_EQ(trace.back().addressLo, 0xC8020008u);
        EXPECT_FALSE(avc.mValid);
        EXPECT_EQ(mDevice->RefCount(), 1u);
        // A detached object must refuse the write with -1 and say so on stderr instead of using a
        // device it no longer holds.
        CoeffValue value{87, 1};
        testing::internal::CaptureStderr();
        EXPECT_EQ(avc.SetValues(&value, 1), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "kvAVC::SetValues() failed, no mFireWireInterface\n");
    }
}

// Opening with the device already held costs no transfers and takes no second reference. A
// different device is refused without disturbing the connection that exists.
TEST_F(kvAVCTest, OpenAgainIsFreeAndAnotherConnectionIsRefused)
{
    Attach();
    EXPECT_EQ(mAVC.Open(mDevice), 0);
    EXPECT_TRUE(mUnit->Trace().empty());
    EXPECT_EQ(mDevice->RefCount(), 2u);

    // This object has the same node and GUID as mDevice, so the refusal shows that Open compares
    // the objects and not the units they stand for.
    AVCIO* other = new AVCIO(kNode, mUnit->Guid());
    testing::internal::CaptureStderr();
    EXPECT_EQ(mAVC.Open(other), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kvAVC::Open() returned -1, mFireWireInterface present but != device\n");
    EXPECT_EQ(other->RefCount(), 1u);
    EXPECT_TRUE(mAVC.mValid);
    // The refused Open took no reference, so this gives back the only one.
    other->Release();

    testing::internal::CaptureStderr();
    EXPECT_EQ(mAVC.Open(nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kvAVC::Open() failed, device == NULL\n");
}

// Close must tolerate being called twice and on an object that was never opened; the fixture's
// destructor closes mAVC once more after this test.
TEST_F(kvAVCTest, CloseReleasesAndIsSafeTwice)
{
    Attach();
    mAVC.Close();
    EXPECT_EQ(mDevice->RefCount(), 1u);
    EXPECT_FALSE(mAVC.mValid);
    mAVC.Close();
    kvAVC never;
    never.Close();
    CoeffValue value{87, 0};
    testing::internal::CaptureStderr();
    // On an unopened object GetValues returns -1 without a message, whereas SetValues logs a line
    // in the same state.
    EXPECT_EQ(never.GetValues(&value, 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A working block write is used whatever the length. Without it, up to five pairs go as single
// quadlet writes and six or more as one AV/C command; with neither write available, even one pair
// goes by AV/C.
TEST_F(kvAVCTest, SetValuesTakesTheCheapestWorkingTransfer)
{
    struct Row {
        bool blockWrite, quadletWrite;
        uint32_t count;
        TransferKind kind;
        size_t transfers;
    };
    // The rows with 5 and 6 pairs pin the switch: five pairs are five quadlet transfers, six pairs
    // are a single command.
    const Row rows[] = {
        {true, true, 1, TransferKind::BlockWrite, 1},    {true, false, 14, TransferKind::BlockWrite, 1},
        {false, true, 5, TransferKind::QuadletWrite, 5}, {false, true, 6, TransferKind::AVC, 1},
        {false, false, 1, TransferKind::AVC, 1},         {false, false, 14, TransferKind::AVC, 1},
    };
    Attach();
    for (const Row& row : rows) {
        UseKinds(true, row.blockWrite, row.quadletWrite);
        mUnit->ClearTrace();
        std::vector<CoeffValue> pairs = Pairs(row.count, 10);
        ASSERT_EQ(mAVC.SetValues(pairs.data(), row.count), 0) << row.count;
        const std::vector<SimTransfer> trace = mUnit->Trace();
        ASSERT_EQ(trace.size(), row.transfers) << row.count;
        for (const SimTransfer& transfer : trace)
            EXPECT_EQ(transfer.kind, row.kind) << row.count;
        for (const CoeffValue& pair : pairs)
            EXPECT_EQ(mUnit->Coefficient(pair.id), pair.value) << row.count;
    }
}

TEST_F(kvAVCTest, SetValuesBytesOnTheBus)
{
    Attach();
    CoeffValue pairs[] = {{87, 1}, {84, 0x01020304}};

    UseKinds(true, true, true);
    mUnit->ClearTrace();
    ASSERT_EQ(mAVC.SetValues(pairs, 1), 0);
    // A list by block goes to low address 0x10000 as number and value pairs, 8 bytes each. The
    // probe's block write differs: it puts a bare value at address 0.
    EXPECT_EQ(mUnit->Trace()[0].addressLo, 0x10000u);
    EXPECT_EQ(mUnit->Trace()[0].data, (std::vector<uint8_t>{0, 0, 0, 87, 0, 0, 0, 1}));

    UseKinds(true, false, true);
    mUnit->ClearTrace();
    ASSERT_EQ(mAVC.SetValues(pairs, 2), 0);
    EXPECT_EQ(mUnit->Trace()[1].addressHi, 0x0001);
    // A quadlet write needs no coefficient number in its data, because the address carries it:
    // four bytes per coefficient, so number 84 is at 336.
    EXPECT_EQ(mUnit->Trace()[1].addressLo, 84u * 4);
    EXPECT_EQ(mUnit->Trace()[1].value, 0x01020304u);   // the number itself, as by block

    UseKinds(true, false, false);
    mUnit->ClearTrace();
    ASSERT_EQ(mAVC.SetValues(pairs, 2), 0);
    EXPECT_EQ(mUnit->Trace()[0].data, (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, 0x02,
                                                            0, 0, 0, 87, 0, 0, 0, 1, 0, 0, 0, 84, 1, 2, 3, 4}));
}

// A list written by quadlets is not undone on failure. Number 10 is written, the write to 11
// fails, and 12 is never sent, so the unit keeps the new value of 10 only and the caller gets the
// error code.
TEST_F(kvAVCTest, QuadletWritesStopAtTheFirstError)
{
    Attach();
    UseKinds(true, false, true);
    mUnit->Script(TransferKind::QuadletWrite, 0x0001, 11 * 4, kIOReturnError);
    std::vector<CoeffValue> pairs = Pairs(3, 10);
    EXPECT_EQ(mAVC.SetValues(pairs.data(), 3), kIOReturnError);
    EXPECT_EQ(mUnit->Trace().size(), 2u);
    EXPECT_EQ(mUnit->Coefficient(10), 0x100u);
    EXPECT_EQ(mUnit->Coefficient(12), 0u);
}

// Reading has the same limit as writing by quadlets: five pairs cost five reads, six pairs go as
// one status command whose answer fills all six values.
TEST_F(kvAVCTest, GetValuesByQuadletsForShortListsElseByStatus)
{
    Attach();
    UseKinds(true, true, true);
    for (uint32_t id = 0; id < 6; ++id)
        mUnit->SetCoefficient(id, 0xA0B0C000 + id);

    std::vector<CoeffValue> five = Pairs(5);
    ASSERT_EQ(mAVC.GetValues(five.data(), 5), 0);
    EXPECT_EQ(mUnit->Trace().size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mUnit->Trace()[i].kind, TransferKind::QuadletRead);
        EXPECT_EQ(five[i].value, 0xA0B0C000u + i);
    }

    mUnit->ClearTrace();
    std::vector<CoeffValue> six = Pairs(6);
    ASSERT_EQ(mAVC.GetValues(six.data(), 6), 0);
    ASSERT_EQ(mUnit->Trace().size(), 1u);
    EXPECT_EQ(mUnit->Trace()[0].data, Frame(0x01, Pairs(6)));   // the caller's values travel too
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(six[i].value, 0xA0B0C000u + i);
}

// A count of zero is answered with -1 before any transfer, and the pair behind the pointer is not
// touched.
TEST_F(kvAVCTest, EmptyQuadletReadListFailsWithoutTraffic)
{
    Attach();
    UseKinds(true, false, false);
    CoeffValue untouched{87, 0xFFFFFFFF};
    EXPECT_EQ(mAVC.GetValues(&untouched, 0), -1);
    EXPECT_TRUE(mUnit->Trace().empty());
    EXPECT_EQ(untouched.value, 0xFFFFFFFFu);
}

// Both ways of reading pass the bus error back and leave the value the caller put in, so a caller
// can preset a default and rely on it after a failure.
TEST_F(kvAVCTest, FailedReadLeavesTheInitialValue)
{
    Attach();
    struct Row {
        bool quadletRead;
        TransferKind kind;
    };
    for (const Row& row : {Row{true, TransferKind::QuadletRead}, Row{false, TransferKind::AVC}}) {
        UseKinds(row.quadletRead, false, false);
        mUnit->Script(row.kind, kIOReturnError);
        CoeffValue status{110, 0};
        EXPECT_EQ(mAVC.GetValues(&status, 1), kIOReturnError);
        EXPECT_EQ(status.value, 0u);
    }
}

TEST_F(kvAVCTest, ShortStatusResponseIsAFailure)
{
    Attach();
    UseKinds(false, false, false);
    // Six pairs need 8 + 48 = 56 bytes and the limit allows 52. Five pairs arrive complete, yet
    // none of them may be copied to the caller.
    mUnit->SetAVCResponseLimit(8 + 8 * 5 + 4);   // the last pair's value is missing
    std::vector<CoeffValue> pairs = Pairs(6);
    const std::vector<CoeffValue> before = pairs;
    EXPECT_NE(mAVC.GetValues(pairs.data(), 6), 0);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pairs[i].value, before[i].value);
}

// Forwards to the simulated bus, then lets the test rewrite each AV/C answer before the caller sees it.
class AnswerRewritingBus : public platform::FireWireAudio {
public:
    using Rewrite = std::function<void(uint8_t* response, uint32_t* length)>;
    // The bus is held by reference and must outlive this object; the rewrite is owned.
    AnswerRewritingBus(SimBus& bus, Rewrite rewrite) : mBus(bus), mRewrite(std::move(rewrite)) {}
    IOReturn Open(uint64_t guid, uint32_t node, platform::FWAConnectionRef* ref) override
    {
        return mBus.Open(guid, node, ref);
    }
    IOReturn Close(platform::FWAConnectionRef ref) override { return mBus.Close(ref); }
    IOReturn ReadQuadlet(platform::FWAConnectionRef ref, const platform::FWAddress& a, uint32_t* v) override
    {
        return mBus.ReadQuadlet(ref, a, v);
    }
    IOReturn WriteQuadlet(platform::FWAConnectionRef ref, const platform::FWAddress& a, uint32_t v) override
    {
        return mBus.WriteQuadlet(ref, a, v);
    }
    IOReturn WriteBlock(platform::FWAConnectionRef ref, const platform::FWAddress& a, uint32_t n,
                        const uint8_t* d) override
    {
        return mBus.WriteBlock(ref, a, n, d);
    }
    IOReturn ExecuteAVC(platform::FWAConnectionRef ref, const uint8_t* c, uint32_t n, uint8_t* r,
                        uint32_t* rn) override
    {
        const IOReturn result = mBus.ExecuteAVC(ref, c, n, r, rn);
        // A failed command has no answer to alter, so the rewrite runs only after success. It may
        // change the bytes and, through the length pointer, how many of them the caller is told
        // about.
        if (result == 0)
            mRewrite(r, rn);
        return result;
    }

private:
    SimBus& mBus;
    Rewrite mRewrite;
};

// Only an answer of the right type that echoes the command's header and coefficient numbers in full
// counts; anything else is the general error, and a read leaves the caller's pairs as they were.
TEST_F(kvAVCTest, OnlyAFullAnswerOfTheRightTypeForTheNumbersAskedCounts)
{
    Attach();
    UseKinds(false, false, false);
    mUnit->SetCoefficient(84, 2);
    mUnit->SetCoefficient(93, 0x0305);
    struct Row {
        const char* what;
        AnswerRewritingBus::Rewrite rewrite;
        IOReturn status;    // GetValues
        IOReturn control;   // SetValues
    };
    // These helpers build the rewrites: type replaces the first byte, flip inverts the lowest bit
    // of one byte, and cut shortens the reported length while leaving the bytes alone.
    auto type = [](uint8_t t) { return [t](uint8_t* r, uint32_t*) { r[0] = t; }; };
    auto flip = [](uint32_t at) { return [at](uint8_t* r, uint32_t*) { r[at] ^= 0x01; }; };
    auto cut = [](uint32_t length) { return [length](uint8_t*, uint32_t* n) { *n = length; }; };
    const IOReturn kError = kIOReturnError;
    // Offsets follow the 24-byte answer: header in bytes 0 to 7, pair 0 from byte 8, pair 1 from
    // byte 16. Bytes 11 and 19 are therefore the low bytes of the two numbers, and 23 is one byte
    // short. Reads accept only type 0x0C and writes only 0x09, so swapping the two makes exactly
    // one of the calls fail.
    const Row rows[] = {
        {"as the unit answers", [](uint8_t*, uint32_t*) {}, 0, 0},
        {"NOT IMPLEMENTED", type(0x08), kError, kError},
        {"ACCEPTED", type(0x09), kError, 0},
        {"REJECTED", type(0x0A), kError, kError},
        {"IN TRANSITION", type(0x0B), kError, kError},
        {"STABLE", type(0x0C), 0, kError},
        {"CHANGED", type(0x0D), kError, kError},
        {"INTERIM", type(0x0F), kError, kError},
        {"other subunit", flip(1), kError, kError},
        {"other opcode", flip(2), kError, kError},
        {"other company, first byte", flip(3), kError, kError},
        {"other company, last byte", flip(5), kError, kError},
        {"other command", flip(6), kError, kError},
        {"other count", flip(7), kError, kError},
        {"pair 0 for another number", flip(11), kError, kError},
        {"pair 1 for another number", flip(19), kError, kError},
        {"pair 1 number's top byte", flip(16), kError, kError},
        {"one byte short", cut(23), kError, kError},
        {"header only", cut(8), kError, kError},
        {"nothing", cut(0), kError, kError},
    };
    for (const Row& row : rows) {
        AnswerRewritingBus rewriting(mBus, row.rewrite);
        // mAVC was attached through mBus, and its connection stays usable here because the
        // rewriting bus hands the same reference on.
        platform::ScopedFireWireAudio scoped(rewriting);
        // Neither coefficient holds 0xFFFFFFFF, so a value that was copied from a rejected answer
        // would show.
        CoeffValue read[2] = {{84, 0xFFFFFFFF}, {93, 0xFFFFFFFF}};
        EXPECT_EQ(mAVC.GetValues(read, 2), row.status) << row.what;
        if (row.status == 0) {
            EXPECT_EQ(read[0].value, 2u) << row.what;
            EXPECT_EQ(read[1].value, 0x0305u) << row.what;
        } else {
            EXPECT_EQ(read[0].value, 0xFFFFFFFFu) << row.what;
            EXPECT_EQ(read[1].value, 0xFFFFFFFFu) << row.what;
        }
        EXPECT_EQ(read[0].id, 84u) << row.what;
        EXPECT_EQ(read[1].id, 93u) << row.what;
        CoeffValue write[2] = {{87, 1}, {88, 0}};
        EXPECT_EQ(mAVC.SetValues(write, 2), row.control) << row.what;
    }
}

// The second of four reads fails. GetValues returns that error, and the reads of 96 and 97 are not
// sent.
TEST_F(kvAVCTest, AQuadletReadFailingPartWayLeavesEveryPairAsItWas)
{
    Attach();
    UseKinds(true, false, false);
    mUnit->Script(TransferKind::QuadletRead, 1, 4 * 95, kIOReturnError);
    CoeffValue name[4] = {{94, 0}, {95, 0}, {96, 0}, {97, 0}};
    EXPECT_EQ(mAVC.GetValues(name, 4), kIOReturnError);
    for (const CoeffValue& pair : name)
        EXPECT_EQ(pair.value, 0u) << pair.id;
    EXPECT_EQ(mUnit->Trace().size(), 2u);   // the failed read ends the list
}

TEST_F(kvAVCTest, ListsTooLongForOneFrameAreRefusedWithoutTraffic)
{
    Attach();
    UseKinds(false, false, false);
    struct Row {
        uint32_t count;
        int result;
    };
    // A frame with 63 pairs is 8 + 63 * 8 = 512 bytes; 64 pairs would need 520. The longer rows
    // show that the full count is tested and not its low byte: 256 would become 0 and 300 would
    // become 44 in the one-byte count field.
    for (const Row& row : {Row{63, 0}, Row{64, -1}, Row{256, -1}, Row{300, -1}}) {
        mUnit->ClearTrace();
        std::vector<CoeffValue> pairs = Pairs(row.count);
        // Keeps the numbers within 0 to 63, so longer lists name some coefficients more than once.
        for (CoeffValue& pair : pairs)
            pair.id %= 64;
        EXPECT_EQ(mAVC.SetValues(pairs.data(), row.count), row.result) << row.count;
        EXPECT_EQ(mAVC.GetValues(pairs.data(), row.count), row.result) << row.count;
        // An accepted length gives one command for the write and one for the read; a refused one
        // leaves the trace empty.
        EXPECT_EQ(mUnit->Trace().size(), row.result == 0 ? 2u : 0u) << row.count;
    }
    // The block write carries any length.
    UseKinds(false, true, false);
    std::vector<CoeffValue> many = Pairs(300);
    for (CoeffValue& pair : many)
        pair.id %= 64;
    EXPECT_EQ(mAVC.SetValues(many.data(), 300), 0);
}

} // namespace
