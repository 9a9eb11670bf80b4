/*
 * Drives a simulated FireWire bus from the caller's side and checks the results on the unit
 * objects plugged into it. A typical test plugs a unit, opens a connection by GUID and node id,
 * sends transfers through the returned reference, then looks at the unit itself to see where they
 * landed. Plugging and unplugging change what an open reference reaches, so the order of those
 * calls is the substance of several tests. The fixture gives each test its own bus and virtual
 * clock.
 */
#include "sim/SimBus.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

using platform::FWAConnectionRef;
using platform::FWAddress;
using platform::kNoFWAConnection;
using platform::sim::SimBus;
using platform::sim::SimUnit;
using platform::sim::TransferKind;

namespace {

// The serial forms the low 16 bits of the GUID, so different serials make different units, and the
// same serial names the same unit again. Persistence is off so that no state file from an earlier
// run can colour a result.
SimUnit::Config UnitAt(uint32_t nodeId, uint16_t serial)
{
    SimUnit::Config config;
    config.nodeId = nodeId;
    config.serial = serial;
    config.persistent = false;
    return config;
}

class SimBusTest : public ::testing::Test {
protected:
    platform::VirtualClock mClock;
    // Needs mClock, so it is declared after it. Members are destroyed in reverse order, so the bus
    // goes first, while the virtual clock is still there.
    platform::ScopedClock mScopedClock{mClock};
    SimBus mBus;
};

TEST_F(SimBusTest, ConnectionsReachTheUnitAtTheirNode)
{
    auto first = mBus.Plug(UnitAt(0xFFC1, 1));
    auto second = mBus.Plug(UnitAt(0xFFC2, 2));
    FWAConnectionRef ref = kNoFWAConnection;
    ASSERT_EQ(mBus.Open(second->Guid(), 0xFFC2, &ref), kIOReturnSuccess);
    EXPECT_NE(ref, kNoFWAConnection);
    EXPECT_EQ(mBus.OpenConnections(), 1u);

    EXPECT_EQ(mBus.WriteQuadlet(ref, FWAddress{0, 0x0001, 87 * 4}, 1), kIOReturnSuccess);
    EXPECT_TRUE(second->Dim());
    EXPECT_FALSE(first->Dim());
    uint32_t value = 0;
    EXPECT_EQ(mBus.ReadQuadlet(ref, FWAddress{0, 0x0001, 84 * 4}, &value), kIOReturnSuccess);
    EXPECT_EQ(value, 1u);
    // One big-endian pair, register 88 and value 1. The address 0x10000 takes lists of such pairs;
    // it is not the address of a register.
    const uint8_t pair[] = {0, 0, 0, 88, 0, 0, 0, 1};
    EXPECT_EQ(mBus.WriteBlock(ref, FWAddress{0, 0x0001, 0x10000}, sizeof pair, pair), kIOReturnSuccess);
    EXPECT_TRUE(second->Mute());

    EXPECT_EQ(mBus.Close(ref), kIOReturnSuccess);
    EXPECT_EQ(mBus.OpenConnections(), 0u);
    // A closed reference answers a plain error, unlike one whose unit has gone, which answers
    // kIOReturnDeviceRemoved.
    EXPECT_EQ(mBus.ReadQuadlet(ref, FWAddress{0, 0x0001, 0}, &value), kIOReturnError);
    EXPECT_EQ(mBus.Close(kNoFWAConnection), kIOReturnSuccess);
}

TEST_F(SimBusTest, OpenFailsWithoutAUnitOrWhenScripted)
{
    FWAConnectionRef ref = kNoFWAConnection;
    // This temporary unit is never plugged in; it only supplies a GUID, the same one the unit
    // plugged in below will have.
    EXPECT_EQ(mBus.Open(SimUnit(UnitAt(0xFFC1, 1)).Guid(), 0xFFC1, &ref), kIOReturnError);
    EXPECT_EQ(ref, kNoFWAConnection);

    auto unit = mBus.Plug(UnitAt(0xFFC1, 1));
    // The count is used up by the next two opens, so the third one goes through.
    mBus.ScriptOpen(0xFFC1, kIOReturnBusy, 2);
    EXPECT_EQ(mBus.Open(unit->Guid(), 0xFFC1, &ref), kIOReturnBusy);
    EXPECT_EQ(mBus.Open(unit->Guid(), 0xFFC1, &ref), kIOReturnBusy);
    EXPECT_EQ(ref, kNoFWAConnection);
    EXPECT_EQ(mBus.Open(unit->Guid(), 0xFFC1, &ref), kIOReturnSuccess);

    // Scripted on the unit this time, not on the bus: the open must ask the unit and hand its
    // answer back, leaving the reference unset.
    unit->Script(TransferKind::Open, kIOReturnTimeout);
    FWAConnectionRef other = kNoFWAConnection;
    EXPECT_EQ(mBus.Open(unit->Guid(), 0xFFC1, &other), kIOReturnTimeout);
    EXPECT_EQ(other, kNoFWAConnection);
}

TEST_F(SimBusTest, UnpluggedOrReplacedUnitAnswersDeviceRemoved)
{
    auto unit = mBus.Plug(UnitAt(0xFFC1, 1));
    const uint32_t generation = mBus.Generation();
    FWAConnectionRef ref = kNoFWAConnection;
    ASSERT_EQ(mBus.Open(unit->Guid(), 0xFFC1, &ref), kIOReturnSuccess);
    uint32_t value = 0;

    mBus.Unplug(*unit);
    EXPECT_GT(mBus.Generation(), generation);
    EXPECT_EQ(mBus.ReadQuadlet(ref, FWAddress{0, 1, 0}, &value), kIOReturnDeviceRemoved);
    EXPECT_EQ(mBus.UnitAtNode(0xFFC1), nullptr);

    mBus.Plug(unit);   // replugged at the same node: the old connection works again
    EXPECT_EQ(mBus.ReadQuadlet(ref, FWAddress{0, 1, 0}, &value), kIOReturnSuccess);

    // Taking the node evicts the first unit altogether: its GUID is no longer found, and the old
    // reference does not pass to the newcomer.
    mBus.Plug(UnitAt(0xFFC1, 2));   // another unit took the node
    EXPECT_EQ(mBus.ReadQuadlet(ref, FWAddress{0, 1, 0}, &value), kIOReturnDeviceRemoved);
    EXPECT_EQ(mBus.UnitWithGuid(unit->Guid()), nullptr);
}

TEST_F(SimBusTest, AConnectionIsToTheUnitOfItsGuidAndTheNodeIdOnlyAHint)
{
    auto first = mBus.Plug(UnitAt(0xFFC1, 1));
    auto second = mBus.Plug(UnitAt(0xFFC2, 2));
    struct Row {
        uint64_t guid;
        uint32_t node;
        SimUnit* unit;   // null: the open fails
    };
    const Row rows[] = {
        {first->Guid(), 0xFFC1, first.get()},
        {first->Guid(), 0xFFC2, first.get()},   // the other unit's node
        {first->Guid(), 0xFFC5, first.get()},   // nobody's node
        {second->Guid(), 0xFFC1, second.get()},
        {SimUnit(UnitAt(0xFFC1, 3)).Guid(), 0xFFC1, nullptr},   // a unit's node, not the GUID's
    };
    for (const Row& row : rows) {
        FWAConnectionRef ref = kNoFWAConnection;
        ASSERT_EQ(mBus.Open(row.guid, row.node, &ref), row.unit ? kIOReturnSuccess : kIOReturnError) << row.node;
        if (!row.unit)
            continue;
        // The node id doubles as the value written, so it must differ from what the register
        // holds. The first unit gets 0xFFC1, 0xFFC2, then 0xFFC5; a node repeated for the same
        // unit would change nothing and break the count below.
        const uint32_t before[] = {first->Coefficient(91), second->Coefficient(91)};
        ASSERT_EQ(mBus.WriteQuadlet(ref, FWAddress{0, 0x0001, 91 * 4}, row.node), kIOReturnSuccess);
        EXPECT_EQ(row.unit->Coefficient(91), row.node);
        // Adds two booleans: exactly one of the two units may have changed.
        EXPECT_EQ((first->Coefficient(91) != before[0]) + (second->Coefficient(91) != before[1]), 1) << row.node;
        mBus.Close(ref);
    }
}

TEST_F(SimBusTest, AUnitRenumberedByABusResetMovesWithIt)
{
    auto unit = mBus.Plug(UnitAt(0xFFC1, 1));
    // Plugging the same object in again is what makes the bus see the new number; it must free the
    // old node and not add a second entry.
    unit->SetNodeId(0xFFC3);
    mBus.Plug(unit);
    EXPECT_EQ(mBus.UnitAtNode(0xFFC1), nullptr);
    EXPECT_EQ(mBus.UnitAtNode(0xFFC3), unit);
    EXPECT_EQ(mBus.Units().size(), 1u);
    EXPECT_EQ(mBus.UnitWithGuid(unit->Guid()), unit);
}

TEST_F(SimBusTest, AVCCommandsReachTheUnit)
{
    auto unit = mBus.Plug(UnitAt(0xFFC1, 1));
    FWAConnectionRef ref = kNoFWAConnection;
    ASSERT_EQ(mBus.Open(unit->Guid(), 0xFFC1, &ref), kIOReturnSuccess);
    // An 8-byte header (status request, company 0x0C0A7E, command 3, one pair) followed by
    // register 84 and a zero value, which the answer replaces with the rate code.
    const uint8_t status[] = {0x01, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, 0x01, 0, 0, 0, 84, 0, 0, 0, 0};
    uint8_t response[16] = {};
    // Holds the buffer's size going in and the response's length coming out.
    uint32_t length = sizeof response;
    EXPECT_EQ(mBus.ExecuteAVC(ref, status, sizeof status, response, &length), kIOReturnSuccess);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(response[0], 0x0C);
    EXPECT_EQ(response[15], 1);
}

} // namespace
