/*
 * Takes mix files through the application's own load and save, with a simulated unit and a
 * recorded user interface around it. A test shapes a file in memory, writes it to a temporary
 * folder and loads it, then compares the parameters, the register writes the unit received and the
 * messages shown. LoadMixFile returns true once a file has been dealt with, even if it was refused
 * or the user answered No, so the tests look at values too and do not rely on the result alone.
 */
#include "AppFixture.h"

#include "app/MixFile.h"
#include "model/ParameterIds.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <limits>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The closing paragraph of the questions about rate and ADAT. Expected texts are the sentences for
// the mismatches found, followed by this once.
constexpr const char* kChoose =
    "Choose \"Yes\" to continue loading the session and keep your current settings.  Otherwise, choose \"No\" and "
    "change the sample rate and/or ADAT settings to match session before loading.";

// Stores the word with its least significant byte first, so 101 goes in as the bytes 101, 0, 0, 0.
// The four bytes must already exist in the vector, and the checksums stay as they were.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t word)
{
    for (int k = 0; k < 4; ++k)
        bytes[offset + static_cast<size_t>(k)] = static_cast<uint8_t>(word >> (8 * k));
}

// A file of 181 values, all at the parameters' defaults but those given.
std::vector<uint8_t> FileWith(const std::vector<std::pair<int, float>>& changes)
{
    // A value that is not named in the changes is written as 0, so loading the file can also move
    // a parameter such as a mix level, which starts at 0.5.
    std::vector<float> values(181, 0.0f);
    // Set before the changes are applied, so a test can replace it by naming index 41. The rate is
    // stored in eighths: 0 is 44.1 kHz, 1/8 is 48 kHz.
    values[Param::kSampleRate] = 1.0f / 8.0f;   // 48 kHz
    for (const auto& [index, value] : changes)
        values[static_cast<size_t>(index)] = value;
    // Build supplies matching checksums, so a test that wants a broken file has to damage the
    // bytes afterwards.
    return MixFile::Build(102, 1, values);
}

} // namespace

TEST_F(AppTest, ASavedFileLoadsBackAndSavesAgainByteForByte)
{
    StartOneUnit();
    Settle();
    Set(Param::kInput1MixLevel, 0.25f);
    Set(Param::kInput1Solo, 1.0f);
    Set(Param::kMIDIThrough, 1.0f);
    const std::string first = TempPath("first.cvdck");
    const std::string second = TempPath("second.cvdck");
    ASSERT_TRUE(App().SaveMixFile(first, 102));
    EXPECT_THAT(Writes(Sim().Accesses()), ElementsAre("W108=0"));   // the unit keeps its settings too
    ASSERT_EQ(FileBytes(first).size(), 756u);

    // Both values move away from what was saved, otherwise the load would have nothing to restore
    // and the checks would pass without it.
    Set(Param::kInput1MixLevel, 0.75f);
    Set(Param::kInput1Solo, 0.0f);
    ASSERT_TRUE(App().LoadMixFile(first, 102, false));
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.25f);
    EXPECT_EQ(Get(Param::kInput1Solo), 1.0f);
    EXPECT_THAT(mUI.messages, IsEmpty());
    ASSERT_TRUE(App().SaveMixFile(second, 102));
    // Comparing whole files also covers the parameters that are not checked one by one, MIDI
    // through among them.
    EXPECT_EQ(FileBytes(first), FileBytes(second));
}

TEST_F(AppTest, LoadingLeavesTheExcludedParametersAlone)
{
    StartOneUnit();
    Settle();
    std::vector<std::pair<int, float>> changes;
    // 0.75 is unlike the 0 that the excluded parameters hold, so a value that slipped through the
    // load would show.
    for (int index : {26, 27, 28, 29, 35, 36, 37, 38, 39, 40, 44, 45, 47, 48, 180})
        changes.push_back({index, 0.75f});
    changes.push_back({46, 0.0f});
    // An ordinary parameter lying between the excluded ones. Its arrival proves that the file was
    // applied at all.
    changes.push_back({30, 1.0f});
    WriteBytes(TempPath("x.cvdck"), FileWith(changes));
    const float modelFlag = Get(Param::kModelXL);
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    for (int index : {26, 27, 28, 29, 35, 36, 37, 38, 39, 40, 44, 45})
        EXPECT_EQ(Get(index), 0.0f) << index;
    EXPECT_EQ(Get(Param::kModelXL), modelFlag);
    EXPECT_EQ(Get(Param::kInsertInput1), 1.0f);
    // After any load the input groups are on, whatever the file said.
    for (int index : {46, 47, 48})
        EXPECT_EQ(Get(index), 1.0f) << index;
}

TEST_F(AppTest, DamagedFilesAreRefusedWithTheirMessageUnlessQuiet)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* text;
    };
    // The changed identifier also upsets the file checksum, yet the answer must be "too old": the
    // identifier is judged first. In the last case, byte 32 + 4 * 62 = 280 is the lowest byte of
    // value 62, the input 1 mix level.
    const Case cases[] = {
        {"identifier 101", [](auto& b) { PutWord(b, 0, 101); },
         "Sorry, but this file is too old, and is no longer supported! We've had to change the file format to make "
         "it more robust and work better! Any new files you create will work ok though."},
        {"four bytes appended", [](auto& b) { b.insert(b.end(), 4, 0); }, "This file has the wrong length."},
        {"one value bit changed", [](auto& b) { b[32 + 4 * 62] ^= 1; }, "This file is corrupt."},
    };
    StartOneUnit();
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = FileWith({{62, 0.125f}});
        c.damage(bytes);
        WriteBytes(TempPath("bad.cvdck"), bytes);
        // The loud load comes first, so Clear has to drop its message before the quiet load can
        // show that it adds none.
        for (bool quiet : {false, true}) {
            Clear();
            // True although the file is refused; the unchanged 0.5 below, where the file holds
            // 0.125, is what shows the refusal.
            EXPECT_TRUE(App().LoadMixFile(TempPath("bad.cvdck"), 102, quiet));
            EXPECT_EQ(Get(Param::kInput1MixLevel), 0.5f);
            EXPECT_THAT(Sim().Accesses(), IsEmpty());   // no post-load steps either
            if (quiet) {
                EXPECT_THAT(mUI.messages, IsEmpty());
            } else {
                ASSERT_EQ(mUI.messages.size(), 1u);
                EXPECT_EQ(mUI.messages[0].form, MessageForm::kError);
                EXPECT_EQ(mUI.messages[0].caption, "Error");
                EXPECT_EQ(mUI.messages[0].text, c.text);
            }
        }
    }
}

TEST_F(AppTest, OneToThreeTrailingBytesAreAccepted)
{
    StartOneUnit();
    Settle();
    // Index 41 is set to 0 to match the unit's 44.1 kHz. With the 48 kHz that FileWith puts in by
    // default, the load would ask its rate question.
    std::vector<uint8_t> bytes = FileWith({{62, 0.125f}, {41, 0.0f}});
    bytes.insert(bytes.end(), 3, 0xEE);
    WriteBytes(TempPath("x.cvdck"), bytes);
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.125f);
}

TEST_F(AppTest, OutsideValuesAreKeptWithinRangeAndNaNsLeaveTheirParameterAlone)
{
    StartOneUnit();
    Settle();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are limited to 0 to 1: 7 becomes 1, -2 becomes 0 and infinity becomes 1. A NaN has no
    // nearest limit, so parameters 62 and 78 keep the 0.5 and 0 they had.
    WriteBytes(TempPath("x.cvdck"),
               FileWith({{41, 0.0f}, {62, nan}, {63, 7.0f}, {64, -2.0f}, {65, std::numeric_limits<float>::infinity()},
                         {78, nan}}));
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.5f);
    EXPECT_EQ(Get(Param::kInput2MixLevel), 1.0f);
    EXPECT_EQ(Get(Param::kInput3MixLevel), 0.0f);
    EXPECT_EQ(Get(Param::kInput4MixLevel), 1.0f);
    EXPECT_EQ(Get(Param::kInput1Solo), 0.0f);
}

TEST_F(AppTest, WithoutAUnitOrAFileNothingIsLoadedOrShown)
{
    Start(Scenario({}));
    WriteBytes(TempPath("x.cvdck"), FileWith({{62, 0.125f}}));
    EXPECT_FALSE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.5f);
    // A file is ready to be chosen, so the empty dialog list below means that the dialog never
    // opened, not that it was cancelled.
    mUI.chosenFile = TempPath("x.cvdck");
    App().LoadMixFileDialog(102);
    EXPECT_THAT(mUI.fileDialogs, IsEmpty());

    EXPECT_THAT(mUI.messages, IsEmpty());

    // With a unit, a file that cannot be read is no longer silent.
    StartOneUnit();
    EXPECT_FALSE(App().LoadMixFile(TempPath("missing.cvdck"), 102, false));
    EXPECT_FALSE(App().LoadMixFile(TempPath(""), 102, false));   // a folder
    ASSERT_EQ(mUI.messages.size(), 2u);
    EXPECT_EQ(mUI.messages[0].text,
              "The mix file \"" + TempPath("missing.cvdck") + "\" could not be read: No such file or directory.");
    EXPECT_EQ(mUI.messages[1].text, "The mix file \"" + TempPath("") + "\" could not be read: Is a directory.");
}

TEST_F(AppTest, ARateMismatchAsksAndNoAppliesNothingButTheSteps)
{
    StartOneUnit(true, 44100);
    Settle();
    WriteBytes(TempPath("x.cvdck"), FileWith({{62, 0.125f}, {46, 0.0f}}));   // saved at 48 kHz
    // Switched off beforehand so that its return to 1 can come only from the steps that follow a
    // load, which run even after a No.
    Set(Param::kEnableSPDIF, 0.0f);
    mUI.answer = false;
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, true));   // quiet does not silence the question
    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(mUI.messages[0].form, MessageForm::kQuestion);
    EXPECT_EQ(mUI.messages[0].caption, "CorvaneControl Deck");
    EXPECT_EQ(mUI.messages[0].text, std::string("The session you are trying to load was originally saved at 48 kHz, "
                                                "but your Corvane Deck is currently set to 44.1 kHz.\n\n") +
                                        kChoose);
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.5f);
    EXPECT_EQ(Get(Param::kEnableSPDIF), 1.0f);   // the steps after the load ran all the same
    // The real value counts the rates from 1: 44.1 kHz reads 1 here and 192 kHz reads 6 in the
    // next test. The file's 48 kHz has not been taken over.
    EXPECT_EQ(GetReal(Param::kSampleRate), 1.0f);

    mUI.answer = true;
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, true));
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.125f);
    EXPECT_EQ(GetReal(Param::kSampleRate), 1.0f);   // the unit's rate, not the file's
}

TEST_F(AppTest, At192kHzTheRateIsNotAskedAboutAndTheSelectorKeepsItsValue)
{
    StartOneUnit(true, 192000);
    Settle();
    ASSERT_EQ(GetReal(Param::kSampleRate), 6.0f);
    // The file says 48 kHz and the unit runs at 192 kHz, a mismatch that would bring up the
    // question at 44.1 kHz.
    WriteBytes(TempPath("x.cvdck"), FileWith({{62, 0.125f}}));
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    EXPECT_THAT(mUI.messages, IsEmpty());
    EXPECT_EQ(Get(Param::kInput1MixLevel), 0.125f);
    EXPECT_EQ(GetReal(Param::kSampleRate), 6.0f);
}

TEST_F(AppTest, ADATInputsSwitchedOffAddTheirSentence)
{
    const std::string adatFirst = "The session you are trying to load was saved with ADAT 1 and/or 2 enabled, but your "
                                  "Corvane Deck has the \"Disable ADATs for better CPU usage\" option set.\n\n";
    const std::string adatAlso = "Also, the session was saved with ADAT 1 and/or 2 enabled, but your Corvane Deck has "
                                 "the \"Disable ADATs for better CPU usage\" option set.\n\n";
    const std::string rate = "The session you are trying to load was originally saved at 48 kHz, but your Corvane "
                             "Deck is currently set to 44.1 kHz.\n\n";
    struct Case {
        float savedRate;
        int adatIndex;
        std::string text;
    };
    // Either ADAT enable alone is enough for the sentence. It opens with "Also" only when the rate
    // sentence stands before it, as in the third case, where 48 kHz meets a unit at 44.1 kHz.
    for (const Case& c : {Case{0.0f, 47, adatFirst + kChoose}, Case{0.0f, 48, adatFirst + kChoose},
                          Case{1.0f / 8.0f, 47, rate + adatAlso + kChoose}}) {
        SCOPED_TRACE(c.text);
        StartOneUnit();
        Settle();
        Hal().mReducedAVCModel = true;
        WriteBytes(TempPath("x.cvdck"), FileWith({{41, c.savedRate}, {c.adatIndex, 1.0f}}));
        ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
        ASSERT_EQ(mUI.messages.size(), 1u);
        EXPECT_EQ(mUI.messages[0].text, c.text);
    }
}

TEST_F(AppTest, AShortValueListAsksNothingAboutWhatItLacks)
{
    StartOneUnit();
    Settle();
    Hal().mReducedAVCModel = true;
    // Thirty values end at index 29, short of the rate at 41 and the ADAT enables at 47 and 48.
    // The reduced model is on, so an enable wrongly taken as set would bring up a question.
    WriteBytes(TempPath("x.cvdck"), MixFile::Build(102, 1, std::vector<float>(30, 0.25f)));
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    EXPECT_THAT(mUI.messages, IsEmpty());
    EXPECT_EQ(Get(Param::kIdentifyUnit), 0.25f);
}

TEST_F(AppTest, AfterALoadTheHandlerHearsAC3MIDIThenTheEnablesThenTheSyncSource)
{
    Start(Scenario({UnitSpec(42), UnitSpec(43)}));
    Settle();
    // The rate is 0 to match the units, which leaves the AC3 refusal as the first message in the
    // log. The sync source is stored in eighths too, so 5/8 is source 5.
    WriteBytes(TempPath("x.cvdck"), FileWith({{41, 0.0f}, {34, 1.0f}, {33, 1.0f}, {42, 5.0f / 8.0f}}));
    ASSERT_TRUE(App().LoadMixFile(TempPath("x.cvdck"), 102, false));
    // With two units, the file's AC3 setting is refused with its message and put back.
    std::vector<std::string> tail(std::find(mUI.log.begin(), mUI.log.end(), "message"), mUI.log.end());
    // The log is read from the message onwards, since applying the values may add entries before
    // it. Without a message the tail would be empty and the match would fail.
    EXPECT_THAT(tail, ElementsAre("message", "p34", "p41", "p46", "p47", "p48", "p45"));
    EXPECT_EQ(Get(Param::kAC3Passthrough), 0.0f);
    EXPECT_THAT(Writes(Sim().Accesses()),
                ElementsAre("W104=1", "W93=" + std::to_string(UnitRegisters::ClockSourceValue(5))));
}

TEST_F(AppTest, TheLoadDialogLoadsTheChosenFileWithMessages)
{
    StartOneUnit();
    Settle();
    std::vector<uint8_t> bytes = FileWith({{62, 0.125f}});
    // Byte 40 is the lowest byte of value 2, as the values begin at byte 32. The checksums are
    // left as they were, so they no longer match.
    bytes[40] ^= 1;
    WriteBytes(TempPath("x.cvdck"), bytes);
    mUI.chosenFile = TempPath("x.cvdck");
    App().LoadMixFileDialog(102);
    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(mUI.messages[0].text, "This file is corrupt.");

    mUI.chosenFile.reset();   // cancelled
    Clear();
    App().LoadMixFileDialog(102);
    EXPECT_THAT(mUI.messages, IsEmpty());
}

TEST_F(AppTest, AFailedSaveLeavesTheOldFileAndNoTemporaryBehind)
{
    StartOneUnit();
    Settle();
    const std::string path = TempPath("keep.cvdck");
    ASSERT_TRUE(App().SaveMixFile(path, 102));
    const std::vector<uint8_t> before = FileBytes(path);

    // The folders on this path do not exist, so the save cannot even create its file.
    EXPECT_FALSE(App().SaveMixFile(TempPath("no/such/folder/x.cvdck"), 102));
    std::filesystem::create_directory(TempPath("taken"));
    // Makes the settings differ from those in keep.cvdck, so a save that strayed into that file
    // would change its bytes.
    Set(Param::kInput1MixLevel, 0.0f);
    EXPECT_FALSE(App().SaveMixFile(TempPath("taken"), 102));   // a folder is in the way
    EXPECT_EQ(FileBytes(path), before);
    // Counts the top level of the folder only. A temporary file left by either failed save would
    // make it three.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(TempPath("")))
        ++entries;
    EXPECT_EQ(entries, 2);   // keep.cvdck and taken
}

TEST_F(AppTest, TheDesktopOpenLoadsIntoTheWindowInUseWithMessages)
{
    StartOneUnit();
    Settle();
    mUI.floatShown = true;
    // Three bytes cannot hold even the identifier, so the file is refused. The float window must
    // still be detached before the message and attached again after it.
    WriteBytes(TempPath("x.cvdck"), {1, 2, 3});
    App().OpenMixFileFromDesktop(TempPath("x.cvdck"));
    EXPECT_THAT(mUI.log, ElementsAre("detach float", "message", "attach float"));
}
