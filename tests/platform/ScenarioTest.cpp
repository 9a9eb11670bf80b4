/*
 * Checks the text form of a simulated world: lines that start with unit or device and carry
 * key=value fields. Parse turns text into a scenario, Load does so for a file and names it in the
 * error, and LoadOrBuiltIn falls back to the built-in scenario when loading fails. The tests pin
 * the defaults, the exact limits and the line numbers in messages, and that a refused text leaves
 * the caller's scenario as it was. Node numbers are checked twice, once as clashes while parsing
 * and once through SimNodeAssigner, and the two have to agree.
 */
#include "sim/SimScenario.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

using platform::sim::SimScenario;

namespace {

TEST(ScenarioTest, TheBuiltInScenarioIsOneXLAt44100)
{
    const SimScenario scenario = SimScenario::BuiltIn();
    ASSERT_EQ(scenario.units.size(), 1u);
    EXPECT_TRUE(scenario.units[0].xl);
    EXPECT_EQ(scenario.units[0].rate, 44100);
    EXPECT_NE(scenario.units[0].serial, 0);
    EXPECT_TRUE(scenario.devices.empty());
}

TEST(ScenarioTest, ReadsUnitsAndDevicesWithEveryField)
{
    // The sample mixes what the reader must put up with: a CRLF ending, an empty line, leading
    // blanks, a tab between fields, decimal and hexadecimal numbers, and a quoted value with a
    // blank in it.
    const char* text = "# two units and the built-in card\r\n"
                       "\n"
                       "unit model=XL serial=3107 rate=48000 node=0xFFC4 firmware=0x01030412 name=\"Studio A\"\n"
                       "  unit   model=SL\tserial=0x0010\n"
                       "device name=\"Built-in Output\" uid=BuiltInOutput rate=44100.9 running=1\n";
    SimScenario scenario;
    std::string error;
    ASSERT_EQ(SimScenario::Parse(text, &scenario, &error), 0) << error;
    ASSERT_EQ(scenario.units.size(), 2u);
    EXPECT_TRUE(scenario.units[0].xl);
    EXPECT_EQ(scenario.units[0].serial, 3107);
    EXPECT_EQ(scenario.units[0].rate, 48000);
    EXPECT_EQ(scenario.units[0].nodeId, 0xFFC4u);
    EXPECT_EQ(scenario.units[0].firmware, 0x01030412u);
    EXPECT_EQ(scenario.units[0].name, "Studio A");
    EXPECT_FALSE(scenario.units[1].xl);
    // 0x0010 is read as hexadecimal, so the serial is 16.
    EXPECT_EQ(scenario.units[1].serial, 16);
    // This line gave neither rate nor node. The rate falls back to 44100, and node 0 stands for
    // one to be assigned automatically.
    EXPECT_EQ(scenario.units[1].rate, 44100);
    EXPECT_EQ(scenario.units[1].nodeId, 0u);
    ASSERT_EQ(scenario.devices.size(), 1u);
    EXPECT_EQ(scenario.devices[0].name, "Built-in Output");
    EXPECT_EQ(scenario.devices[0].uid, "BuiltInOutput");
    // A device's rate may have a fraction, unlike a unit's, which must be one of a fixed set.
    EXPECT_DOUBLE_EQ(scenario.devices[0].rate, 44100.9);
    EXPECT_EQ(scenario.devices[0].running, 1u);
}

TEST(ScenarioTest, AnEmptyTextIsAnEmptyWorld)
{
    // Starting from the built-in unit shows that Parse replaces the old contents: an empty text
    // has to remove that unit, not just add nothing.
    SimScenario scenario = SimScenario::BuiltIn();
    std::string error;
    ASSERT_EQ(SimScenario::Parse("# nothing\n\n", &scenario, &error), 0);
    EXPECT_TRUE(scenario.units.empty());
}

TEST(ScenarioTest, BadLinesAreRefusedWithTheirLineAndTheScenarioIsLeftAlone)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string longLine = "unit model=XL name=\"" + std::string(2000, 'x') + "\"";
    std::string manyUnits;
    for (int i = 0; i < 17; ++i)
        manyUnits += "unit model=SL serial=" + std::to_string(i) + "\n";
    // Numbers sit just outside their range where there is one: serial 65536 against 65535, node
    // 0xFFFF against 0xFFFE, a name of 17 characters against 16. Two bare XL lines clash because
    // both get the same default serial. The \t in the quoted name is a real tab by the time Parse
    // sees it.
    const Case cases[] = {
        {"speaker model=XL", "line 1: unknown item 'speaker'"},
        {"unit serial=1", "line 1: a unit needs model=XL or model=SL"},
        {"unit model=XM", "line 1: model is XL or SL"},
        {"unit model=XL rate=44000", "line 1: rate is one of"},
        {"unit model=XL serial=65536", "line 1: serial wants a number up to 65535"},
        {"unit model=XL serial=-1", "line 1: serial wants a number"},
        {"unit model=XL serial=12ab", "line 1: serial wants a number"},
        {"unit model=XL serial=", "line 1: serial wants a number"},
        {"unit model=XL node=0x0001", "line 1: node is from 0xFFC0 to 0xFFFE"},
        {"unit model=XL node=0xFFFF", "line 1: node is from 0xFFC0 to 0xFFFE"},
        {"unit model=XL colour=red", "line 1: unknown unit field colour"},
        {"unit model=XL model=SL", "line 1: field model given twice"},
        {"unit model=XL name=\"open", "line 1: unterminated quoted value of name"},
        {"unit model=XL name=\"a\"b", "line 1: a blank must follow the quoted value of name"},
        {"unit model=XL name=\"tab\there\"", "line 1: name holds a character that is not printable ASCII"},
        {"unit model=XL serial", "line 1: expected key=value"},
        {"unit model=XL a=b=c", "line 1: a value of a holds '='"},
        {"=unit", "line 1: a line starts with a keyword"},
        {"unit model=XL\nunit model=XL", "line 2: a unit of that model and serial is already on the bus"},
        {"unit model=XL node=0xFFC3\nunit model=SL node=0xFFC3",
         "line 2: node 0xFFC3 is already taken by the unit on line 1"},
        // The automatic nodes count from 0xFFC1 in the units' order; a named one must not be among them.
        {"unit model=XL node=0xFFC1\nunit model=SL",
         "line 2: the automatic node 0xFFC1 is already taken by the unit on line 1"},
        {"unit model=XL\n# a comment\nunit model=SL node=0xFFC1",
         "line 3: node 0xFFC1 is already taken by the unit on line 1"},
        {"unit model=XL\nunit model=SL\nunit model=SL serial=9 node=0xFFC2",
         "line 3: node 0xFFC2 is already taken by the unit on line 2"},
        {"unit model=XL name=\"ABCDEFGHIJKLMNOPQ\"", "line 1: name is longer than 16 characters"},
        {"device name=x", "line 1: a device needs a name and a uid"},
        {"device name=x uid=y rate=0", "line 1: rate wants a number of Hz"},
        {"device name=x uid=y rate=nan", "line 1: rate wants a number of Hz"},
        {"device name=x uid=y rate=1e9", "line 1: rate wants a number of Hz"},
        {"device name=x uid=y running=2", "line 1: running wants a number up to 1"},
        {"\n\n" + longLine, "line 3: line longer than 1024 characters"},
        {manyUnits, "line 17: more than 16 units"},
        {std::string(70000, '#'), "longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Parse is given a scenario that already holds a unit, so a half-stored result would show
        // up in the checks after the call.
        SimScenario scenario = SimScenario::BuiltIn();
        std::string error;
        EXPECT_EQ(SimScenario::Parse(c.text, &scenario, &error), -1);
        // The table holds only a part of each message, so wording that follows it may change
        // without breaking the case.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        ASSERT_EQ(scenario.units.size(), 1u);
        EXPECT_EQ(scenario.units[0].serial, SimScenario::BuiltIn().units[0].serial);
    }
}

TEST(ScenarioTest, NamesOfSixteenBytesAndNodesBesideTheAutomaticOnesAreAccepted)
{
    SimScenario scenario;
    std::string error;
    ASSERT_EQ(SimScenario::Parse("unit model=XL name=\"ABCDEFGHIJKLMNOP\"\n"
                                 "unit model=SL node=0xFFC3\n"
                                 "unit model=SL serial=2\n",
                                 &scenario, &error),
              0)
        << error;
    EXPECT_EQ(scenario.units[0].name, "ABCDEFGHIJKLMNOP");
    // Assigning in the units' order gives 0xFFC1 to the first, keeps the named 0xFFC3 for the
    // second and gives 0xFFC2 to the third. A named node therefore does not use up an automatic
    // number, and the automatic count stops just short of 0xFFC3.
    platform::sim::SimNodeAssigner nodes;
    EXPECT_EQ(nodes.Assign(scenario.units[0].nodeId), 0xFFC1u);
    EXPECT_EQ(nodes.Assign(scenario.units[1].nodeId), 0xFFC3u);
    EXPECT_EQ(nodes.Assign(scenario.units[2].nodeId), 0xFFC2u);
}

TEST(ScenarioTest, AFolderOrAFifoIsRefusedAtOnceAndTheBuiltInWorldIsUsed)
{
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);   // no writer: opening it for reading would wait
    // This file opens and reads well but fails in parsing: the first unit takes the automatic node
    // 0xFFC1, which the second one names. Its error therefore carries both the path and the line.
    std::ofstream(dir.File("clash")) << "unit model=XL\nunit model=SL node=0xFFC1\n";
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {dir.Path(), dir.Path() + " is a folder, not a scenario file"},
        {dir.File("fifo"), dir.File("fifo") + " is not a regular file"},
        {dir.File("missing"), "cannot open " + dir.File("missing")},
        {dir.File("clash"), dir.File("clash") + ": line 2: node 0xFFC1 is already taken by the unit on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // A scenario comes back even on failure, so the error text is the only sign that the
        // built-in one was put in its place.
        const SimScenario scenario = SimScenario::LoadOrBuiltIn(c.path, &error);
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(scenario.units.size(), 1u);
        EXPECT_EQ(scenario.units[0].serial, SimScenario::BuiltIn().units[0].serial);
    }
}

TEST(ScenarioTest, LoadNamesTheFileInItsErrors)
{
    SimScenario scenario;
    std::string error;
    // CORVANE_TEST_DATA has to be a string literal, since the file name is joined to it by literal
    // concatenation.
    EXPECT_EQ(SimScenario::Load(CORVANE_TEST_DATA "/no-such-scenario.txt", &scenario, &error), -1);
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    ASSERT_EQ(SimScenario::Load(CORVANE_TEST_DATA "/two-units.scenario", &scenario, &error), 0) << error;
    EXPECT_EQ(scenario.units.size(), 2u);
    EXPECT_EQ(scenario.devices.size(), 1u);
}

} // namespace
