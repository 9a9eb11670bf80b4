/*
 * Runs the app controller on simulated units and checks how mixer settings travel between the
 * running unit, its own defaults file and a mix file named at start. A typical test puts files in
 * place, starts the controller, switches the unit or exits, then looks at parameter values, bytes
 * on disk and the calls recorded by the fake user interface in mUI. Order matters: the files must
 * exist before the start, and the recorded log has to be empty before a step whose calls are
 * compared whole. The last tests cover window titles and placement arithmetic, which need no unit
 * switch.
 */
#include "AppFixture.h"

#include "app/FramePlacement.h"
#include "app/MixFile.h"
#include "model/ParameterIds.h"
#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"
#include "ZEL/PPlugIn.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <sys/stat.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::vector<uint8_t> FileWithLevel(float level)
{
    // All 181 values are 0 except the level. The 102, 1 and 181 have to agree with the arguments
    // the tests give MixFile::Read, so a change to one of them means changing both sides.
    std::vector<float> values(181, 0.0f);
    values[Param::kInput1MixLevel] = level;
    return MixFile::Build(102, 1, values);
}

} // namespace

TEST_F(AppTest, DefaultsFilesLiveInTheConfigurationFolderNamedForTheSerial)
{
    // The lowest digits of the GUID, 002A, are 42 in decimal and padded to four digits: 0042. The
    // 3 just above them does not enter the name.
    EXPECT_EQ(AppController::GetDefaultsFileName(0x0C0A7E010003002Aull),
              ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0042.cvdck");
}

TEST_F(AppTest, TheStartLoadsTheUnitsDefaultsQuietlyAndTheExitSavesThem)
{
    std::filesystem::create_directories(ConfigDir());
    const std::string defaults = ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0042.cvdck";
    // 0.125 and 0.375 are exact in binary floating point, so the tests can compare with EXPECT_EQ
    // after a trip through the file.
    WriteBytes(defaults, FileWithLevel(0.125f));
    Start(Scenario({UnitSpec(42)}), true);
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.125f);

    Set(Param::kInput1MixLevel, 0.375f);
    // The exit both writes the defaults and closes the unit, so the file is read back only after
    // it. Finding 0.375 there, not the 0.125 loaded at the start, proves that it was rewritten.
    ASSERT_TRUE(App().BeginExit());
    EXPECT_FALSE(Hal().IsOpen());
    std::vector<float> values;
    const std::vector<uint8_t> bytes = FileBytes(defaults);
    // An assertion that stops the test, because the next line indexes the vector that a refused
    // read need not have filled.
    ASSERT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values), MixFile::ReadResult::kValues);
    EXPECT_EQ(values[Param::kInput1MixLevel], 0.375f);
}

TEST_F(AppTest, ADamagedDefaultsFileAtStartShowsNothingAndKeepsTheDefaults)
{
    std::filesystem::create_directories(ConfigDir());
    std::vector<uint8_t> bytes = FileWithLevel(0.125f);
    // Flips a single bit well past the leading 102 and 1. The length stays right, so the refusal
    // cannot come from a length check.
    bytes[100] ^= 4;
    WriteBytes(ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0042.cvdck", bytes);
    Start(Scenario({UnitSpec(42)}), true);
    // 0.5 is the level with no file applied; 0.125 here would mean that the damaged values got
    // through.
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.5f);
    EXPECT_THAT(mUI.messages, IsEmpty());
}

TEST_F(AppTest, ACommandLineFileSpeaksUpAndOneRefusedLeavesTheStartToTheDefaults)
{
    std::filesystem::create_directories(ConfigDir());
    WriteBytes(ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0042.cvdck", FileWithLevel(0.125f));
    // Twelve bytes that begin like a good file, with 102 and 1 as little-endian 32-bit numbers, so
    // it is the length that gets it refused.
    WriteBytes(TempPath("bad.cvdck"), {102, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9, 9});
    // Built step by step because the file has to be named before LoadStartupFile runs. The
    // simulation is declared before the controller and so is destroyed after it.
    SimFixture sim(Scenario({UnitSpec(42)}));
    AppController app(mUI);
    app.SetCommandLineFile(TempPath("bad.cvdck"));
    app.CreateModel();
    app.CreateFacade(nullptr);
    app.LoadStartupFile();
    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(mUI.messages[0].text, "This file has the wrong length.");
    // The level comes from the defaults file, which was loaded after the refusal without adding a
    // second message.
    EXPECT_EQ(app.GetFacade()->GetParameter(Param::kInput1MixLevel), 0.125f);
}

TEST_F(AppTest, ACommandLineFileThatIsNoRegularFileIsUnreadableAndNeverWaitedFor)
{
    std::filesystem::create_directories(TempPath("folder.cvdck"));
    ASSERT_EQ(::mkfifo(TempPath("fifo.cvdck").c_str(), 0600), 0);   // no writer: a blocking open hangs the start
    const std::pair<const char*, const char*> cases[] = {{"fifo.cvdck", "Not a regular file"},
                                                         {"folder.cvdck", "Is a directory"}};
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        // The fake interface belongs to the fixture and outlives a pass of the loop; without this
        // the second case would count four messages instead of two.
        mUI.messages.clear();
        SimFixture sim(Scenario({UnitSpec(42)}));
        AppController app(mUI);
        app.SetCommandLineFile(TempPath(name));
        app.CreateModel();
        app.CreateFacade(nullptr);
        app.LoadStartupFile();
        EXPECT_FALSE(app.LoadMixFile(TempPath(name), 102, false));
        // Once at start and once for the load: each says why.
        const std::string text =
            std::string("The mix file \"") + TempPath(name) + "\" could not be read: " + reason + ".";
        ASSERT_EQ(mUI.messages.size(), 2u);
        EXPECT_EQ(mUI.messages[0].text, text);
        EXPECT_EQ(mUI.messages[1].text, text);
        // No defaults file is written in this test, so the refusal leaves the level at 0.5.
        EXPECT_EQ(app.GetFacade()->GetParameter(Param::kInput1MixLevel), 0.5f);
    }
}

TEST_F(AppTest, WithNoHomeFolderThereIsNoDefaultsFileToReadOrWrite)
{
    // HOME, XDG_CONFIG_HOME and the platform's own lookup can each lead to a folder, so all three
    // are taken away.
    ScopedEnv home("HOME", nullptr);
    ScopedEnv configHome("XDG_CONFIG_HOME", nullptr);
    const platform::HomeLookup previous = platform::SetHomeLookup([] { return std::string(); });
    EXPECT_EQ(AppController::GetDefaultsFileName(0x0C0A7E010003002Aull), "");
    Start(Scenario({UnitSpec(42)}), true);
    Set(Param::kInput1MixLevel, 0.375f);
    EXPECT_TRUE(App().BeginExit());
    // The lookup is shared by the whole process and has to be put back for later tests. The checks
    // above it are EXPECTs, which do not return early and skip this line.
    platform::SetHomeLookup(previous);
    EXPECT_THAT(mUI.messages, IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
}

TEST_F(AppTest, WithoutAUnitTheStartShowsTheConnectionLostWindowAndTheExitSavesNothing)
{
    SimFixture sim(Scenario({}));
    AppController app(mUI);
    app.CreateModel();
    app.CreateFacade(nullptr);
    app.LoadStartupFile();
    app.ShowFirstState();
    EXPECT_TRUE(app.IsInitialised());
    // The whole sequence is compared: the window is hidden first, both titles are set, and it is
    // shown last.
    EXPECT_THAT(mUI.log, ElementsAre("lost hidden", "title float CorvaneControl Deck - No units connected",
                                     "title main CorvaneControl Deck - No units connected", "lost shown"));
    EXPECT_TRUE(app.BeginExit());
    EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
}

TEST_F(AppTest, ChoosingTheCurrentUnitChangesNothing)
{
    Start(Scenario({UnitSpec(42), UnitSpec(43)}));
    Settle();
    // Unit 0 is already the current one, so the call ends before a save, a reopen or a single
    // access to the unit.
    App().SelectUnit(0);
    App().SelectUnit(2);   // beyond the list: a menu built before a unit left
    EXPECT_THAT(mUI.log, IsEmpty());
    EXPECT_THAT(Sim().Accesses(0), IsEmpty());
    // Saving defaults would have created this folder.
    EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
    EXPECT_EQ(Hal().mGUID, Guid(0));
}

TEST_F(AppTest, SwitchingSavesTheOldUnitsDefaultsThenLoadsTheNewOnesQuietly)
{
    Start(Scenario({UnitSpec(42), UnitSpec(43, true, 44100, "Booth")}));
    Settle();
    std::filesystem::create_directories(ConfigDir());
    const std::string oldDefaults = ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0042.cvdck";
    WriteBytes(ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0043.cvdck", FileWithLevel(0.125f));
    // Changed on the old unit just before the switch, so the value exists nowhere but in the
    // running mixer.
    Set(Param::kInput1MixLevel, 0.375f);
    Clear();

    App().SelectUnit(1);

    EXPECT_EQ(Hal().mGUID, Guid(1));
    EXPECT_TRUE(Hal().IsOpen());
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.125f);
    EXPECT_THAT(mUI.messages, IsEmpty());
    std::vector<float> saved;
    const std::vector<uint8_t> bytes = FileBytes(oldDefaults);
    // The old file holding 0.375 shows that the save came before the load; the other way round it
    // would hold the new unit's 0.125.
    ASSERT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &saved), MixFile::ReadResult::kValues);
    EXPECT_EQ(saved[62], 0.375f);
    EXPECT_THAT(Writes(Sim().Accesses(0)), Contains("W108=0"));   // the old unit kept its settings

    // Only the two ends of the log are compared in order: the panels are detached before the
    // titles change, and attaching comes last, once the new unit is loaded.
    const std::vector<std::string> start(mUI.log.begin(), mUI.log.begin() + 4);
    EXPECT_THAT(start, ElementsAre("detach float", "detach main", "title float Changing unit, please wait...",
                                   "title main Changing unit, please wait..."));
    EXPECT_THAT(mUI.log, Contains("title main CorvaneControl Deck - \"Booth\" ready"));
    const std::vector<std::string> end(mUI.log.end() - 2, mUI.log.end());
    EXPECT_THAT(end, ElementsAre("select main", "attach main"));
}

TEST_F(AppTest, AFailedOpenSkipsTheLoadButGivesTheDisplayBack)
{
    Start(Scenario({UnitSpec(42), UnitSpec(43)}));
    Settle();
    // All three kinds of transfer fail for good, so the open has no other route to succeed by.
    // Unit 0 is left alone and can still be switched away from.
    Unit(1).Script(platform::sim::TransferKind::AVC, kIOReturnError, platform::sim::SimUnit::kAlways);
    Unit(1).Script(platform::sim::TransferKind::QuadletRead, kIOReturnError, platform::sim::SimUnit::kAlways);
    Unit(1).Script(platform::sim::TransferKind::BlockRead, kIOReturnError, platform::sim::SimUnit::kAlways);
    Set(Param::kInput1MixLevel, 0.375f);
    App().SelectUnit(1);
    EXPECT_FALSE(Hal().IsOpen());
    // The chosen unit becomes the current one even though it did not open, and the level stays at
    // 0.375 because no defaults were loaded over it.
    EXPECT_EQ(Hal().mGUID, Guid(1));
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.375f);
    const std::vector<std::string> end(mUI.log.end() - 2, mUI.log.end());
    EXPECT_THAT(end, ElementsAre("select main", "attach main"));
}

TEST_F(AppTest, FloatModeWithTheFloatingWindowHiddenHandsTheDisplayOver)
{
    Start(Scenario({UnitSpec(42), UnitSpec(43)}));
    Settle();
    Set(Param::kFloatWindowMode, 1.0f);
    // Float mode is on while the floating window is hidden, so the main window is the visible one
    // and the switch has to end with a hand-over, not a plain attach.
    mUI.floatShown = false;
    Clear();
    App().SelectUnit(1);
    const std::vector<std::string> end(mUI.log.end() - 3, mUI.log.end());
    EXPECT_THAT(end, ElementsAre("hand over main to float", "select float", "attach float"));
}

TEST_F(AppTest, SwitchFramesHandsOverOnlyWhenTheModeChanged)
{
    struct Case {
        bool was;
        bool now;
        std::vector<std::string> log;
    };
    StartOneUnit();
    // The four combinations of old and new mode. Equal modes just select and attach; different
    // modes put a hand-over in front.
    for (const Case& c : {Case{false, false, {"select main", "attach main"}},
                          Case{true, true, {"select float", "attach float"}},
                          Case{false, true, {"hand over main to float", "select float", "attach float"}},
                          Case{true, false, {"hand over float to main", "select main", "attach main"}}}) {
        Clear();
        App().SwitchFrames(c.was, c.now);
        EXPECT_EQ(mUI.log, c.log);
    }
}

TEST_F(AppTest, StatusTextsUpTo25CharactersFollowTheProgramsName)
{
    struct Case {
        const char* status;
        const char* title;
    };
    // The limit lies between the second and third case: 25 characters get the program's name in
    // front, 26 stand alone, as do the 29 of the "Changing unit" text. An empty status still gets
    // the prefix, with its trailing blank.
    for (const Case& c : {Case{"No units connected", "CorvaneControl Deck - No units connected"},
                          Case{"1234567890123456789012345", "CorvaneControl Deck - 1234567890123456789012345"},
                          Case{"12345678901234567890123456", "12345678901234567890123456"},
                          Case{"Changing unit, please wait...", "Changing unit, please wait..."},
                          Case{"", "CorvaneControl Deck - "}})
        EXPECT_EQ(AppController::FrameTitle(c.status), c.title);
}

TEST(FramePlacementTest, TheNewWindowKeepsTheLeftEdgeAndLinesUpTheBottom)
{
    // The top becomes 200 + 480 - 300 = 380, so a window 300 high ends at 680 like the old one.
    // Width and height come back as they went in. With equal heights, as in the next case, nothing
    // moves.
    EXPECT_EQ(HandOverPlacement({100, 200, 640, 480}, 300), (FrameRect{100, 380, 640, 480}));
    EXPECT_EQ(HandOverPlacement({0, 0, 10, 20}, 20), (FrameRect{0, 0, 10, 20}));
}
