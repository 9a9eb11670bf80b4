// The current unit as the windows read it through the controller: its name as the unit holds it, and the
// unit menu, whose order is the order SelectUnit counts in.
#include "AppFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::sim::SimUnit;
using platform::sim::TransferKind;

namespace {

// Keeps the menu's order, so comparing the result checks order and count as well as the texts.
std::vector<std::string> Names(const std::vector<AppController::UnitMenuItem>& items)
{
    std::vector<std::string> names;
    for (const AppController::UnitMenuItem& item : items)
        names.push_back(item.name);
    return names;
}

// Gives one flag per entry, so a comparison also catches a second entry marked as current.
std::vector<bool> Current(const std::vector<AppController::UnitMenuItem>& items)
{
    std::vector<bool> current;
    for (const AppController::UnitMenuItem& item : items)
        current.push_back(item.current);
    return current;
}

TEST_F(AppTest, TheUnitNameIsTheUnitsOwnBytesUpToSixteen)
{
    struct Case {
        std::string held;
        std::string read;
    };
    const Case cases[] = {
        {"Studio", "Studio"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},   // all sixteen: no terminating 0 on the unit
        {"Caf\xE9 \xB5", "Caf\xE9 \xB5"},             // 8-bit, not UTF-8
    };
    for (const Case& c : cases) {
        Start(Scenario({UnitSpec(42, true, 44100, c.held)}));
        // Preset so that a name that was merely appended to, or never written, would fail the
        // comparison.
        std::string name = "before";
        ASSERT_TRUE(App().GetUnitName(name)) << c.held;
        EXPECT_EQ(name, c.read);
    }
}

TEST_F(AppTest, AUnitNameThatCannotBeReadLeavesTheNameAsItWas)
{
    Start(Scenario({}));
    std::string name = "before";
    // Callers may rely on both halves: the false result and the untouched string.
    EXPECT_FALSE(App().GetUnitName(name));
    EXPECT_EQ(name, "before");
}

TEST_F(AppTest, TheUnitMenuListsEveryUnitAndMarksTheCurrentOne)
{
    Start(Scenario({UnitSpec(42, true, 44100, "Studio"), UnitSpec(7, false, 48000, "Booth")}));
    std::vector<AppController::UnitMenuItem> items = App().UnitMenuItems();
    // The brackets hold the serial padded to four digits, 42 as 0042 and 7 as 0007.
    EXPECT_EQ(Names(items), (std::vector<std::string>{"Studio (0042)", "Booth (0007)"}));
    EXPECT_EQ(Current(items), (std::vector<bool>{true, false}));

    // The menu's second entry is what SelectUnit(1) opens.
    App().SelectUnit(1);
    ASSERT_EQ(Hal().mGUID, Guid(1));
    items = App().UnitMenuItems();
    EXPECT_EQ(Names(items), (std::vector<std::string>{"Studio (0042)", "Booth (0007)"}));
    EXPECT_EQ(Current(items), (std::vector<bool>{false, true}));
}

TEST_F(AppTest, AUnitWhoseNameCannotBeReadIsStillOfferedWithoutAName)
{
    Start(Scenario({UnitSpec(42, true, 44100, "Studio"), UnitSpec(43, true, 44100, "Booth")}));
    // The name must not be readable by any kind of transfer, so all three time out, on the second
    // unit alone.
    for (TransferKind kind : {TransferKind::QuadletRead, TransferKind::BlockRead, TransferKind::AVC})
        Unit(1).Script(kind, kIOReturnTimeout, SimUnit::kAlways);
    const std::vector<AppController::UnitMenuItem> items = App().UnitMenuItems();
    // The entry stays in its place with an empty text, without even the serial. Leaving it out
    // would shift the later entries against the indices that SelectUnit takes.
    EXPECT_EQ(Names(items), (std::vector<std::string>{"Studio (0042)", ""}));
    EXPECT_EQ(Current(items), (std::vector<bool>{true, false}));
}

} // namespace
