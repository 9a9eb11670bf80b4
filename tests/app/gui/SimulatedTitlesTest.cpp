// Which world each program runs in shows in its window titles, and one line on standard error at the
// start names what chose the simulated one: the real programs, started as a user starts them.
#include "GuiTestSupport.h"
#include "ProcessWindows.h"

#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// A child under the sanitizers starts the toolkit slowly.
constexpr int kStartLimitMs = 60000;
// The time a program has to end after SIGTERM; running past it fails the test.
constexpr int kQuitLimitMs = 20000;

// The leading space is part of what is compared, so a title that runs the words straight on does
// not match.
const std::string kSuffix = " (simulated unit)";

// Switch passes --simulate, Variable puts a scenario file's path in CORVANE_SIM, and Nothing does
// neither, so that the program runs in Linux's world.
enum class Chosen { Switch, Variable, Nothing };

// One start of one program. A null exactTitle leaves the middle of the title unchecked, and a null
// line means that standard error must not speak of a simulated unit.
struct Case {
    const char* program;
    Chosen chosen;
    const char* titleStart;   // the main window's title starts so; "" after it in Linux's world
    const char* exactTitle;   // when the title is fixed: the whole of it
    const char* line;         // the start line, "<scenario>" standing for the variable's value; null: none
};

const Case kCases[] = {
    {"corvane-deck-updater", Chosen::Switch, "Corvane Deck Updater", "Corvane Deck Updater (simulated unit)",
     "corvane-deck-updater: running on the simulated unit (chosen by --simulate); no real unit is touched\n"},
    {"corvane-deck-updater", Chosen::Variable, "Corvane Deck Updater", "Corvane Deck Updater (simulated unit)",
     "corvane-deck-updater: running on the simulated unit (chosen by CORVANE_SIM=\"<scenario>\"); no real unit is "
     "touched\n"},
    {"corvane-deck-updater", Chosen::Nothing, "Corvane Deck Updater", "Corvane Deck Updater", nullptr},
    {"corvane-control-deck", Chosen::Switch, "CorvaneControl Deck", nullptr,
     "corvane-control-deck: running on the simulated unit (chosen by --simulate); no real unit is touched\n"},
    {"corvane-control-deck", Chosen::Variable, "CorvaneControl Deck", nullptr,
     "corvane-control-deck: running on the simulated unit (chosen by CORVANE_SIM=\"<scenario>\"); no real unit is "
     "touched\n"},
    {"corvane-control-deck", Chosen::Nothing, "CorvaneControl Deck", nullptr, nullptr},
};

TEST(SimulatedTitles, TheTitlesAndAStartLineSayWhenTheUnitIsTheSimulatedOne)
{
    if (!gui_test::HasDisplay())
        GTEST_SKIP() << "no display";
    for (const Case& c : kCases) {
        const bool simulated = c.chosen != Chosen::Nothing;
        SCOPED_TRACE(std::string(c.program) +
                     (c.chosen == Chosen::Switch ? " --simulate" : c.chosen == Chosen::Variable ? " CORVANE_SIM" : ""));
        // A new home for each case, so that no settings or lock of one program reach the next. It
        // is declared before the variables that point into it, so they are put back before it
        // goes.
        ScratchDir home;
        ScopedEnv homeVar("HOME", home.Path().c_str());
        ScopedEnv config("XDG_CONFIG_HOME", home.File("config").c_str());
        ScopedEnv state("XDG_STATE_HOME", home.File("state").c_str());
        ::mkdir(home.File("run").c_str(), 0700);
        // The folder made above has mode 0700, which the XDG base directory specification asks of
        // a runtime folder.
        ScopedEnv runtime("XDG_RUNTIME_DIR", home.File("run").c_str());
        const std::string scenario = home.File("one-xl.scenario");
        WriteAll(scenario, "unit model=XL serial=0x0042\n");
        // Unset, not merely left alone, in the other cases: a value from the tester's own shell
        // would otherwise choose the simulated unit for them.
        ScopedEnv variable("CORVANE_SIM", c.chosen == Chosen::Variable ? scenario.c_str() : nullptr);

        std::vector<std::string> args{ProgramBesideTest(c.program)};
        if (c.chosen == Chosen::Switch)
            args.push_back("--simulate");
        // The program takes over the environment as it stands here, so the variables have to be
        // set before this line.
        ChildProgram child(args, home.File("out"), home.File("err"));
        ASSERT_TRUE(child.Started());
        const std::string start = c.titleStart;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. Windows with other titles are passed over until the main one shows.
        const std::optional<std::string> title = gui_test::WaitForProcessWindowTitle(
            child.Pid(), [&](const std::string& shown) { return shown.rfind(start, 0) == 0; }, kStartLimitMs);
        ASSERT_TRUE(title.has_value()) << ReadAll(home.File("err"));
        if (c.exactTitle) {
            EXPECT_EQ(*title, c.exactTitle);
        }
        const bool saysSimulated = title->size() >= kSuffix.size() && title->ends_with(kSuffix);
        // Checked both ways: a simulated run without the suffix fails, and so does a run in
        // Linux's world that has it.
        EXPECT_EQ(saysSimulated, simulated) << *title;

        ASSERT_TRUE(child.Signal(SIGTERM));
        int status = -1;
        // Standard error is read once the program has ended, so that nothing it still had to write
        // is missed.
        ASSERT_TRUE(child.WaitForEnd(kQuitLimitMs, &status));
        const std::string err = ReadAll(home.File("err"));
        if (c.line) {
            std::string line = c.line;
            // The placeholder is 10 characters long, brackets included, and gives way to the
            // scenario's full path. The line for --simulate has none and is searched for as it
            // stands.
            if (const size_t at = line.find("<scenario>"); at != std::string::npos)
                line.replace(at, 10, scenario);
            EXPECT_NE(err.find(line), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("simulated"), std::string::npos) << err;
        }
    }
}

} // namespace
