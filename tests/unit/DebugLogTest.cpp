/*
 * Checks where debug text goes in each log mode: nowhere, to standard error, or appended to a file
 * at a settable path. A test picks a mode, sends text through Printf and Print, then compares
 * captured standard error or the file's content with the exact bytes expected. Mode and path are
 * state shared by the whole process, so the fixture gives each test a fresh temporary folder and
 * puts the defaults back afterwards. The later tests cover hard destinations: a blocked folder, a
 * FIFO, no home folder, and a locale with a decimal comma.
 */
#include "unit/DebugLog.h"

#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/corvane-debuglog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        // The "logs" folder is deliberately not created here, so a file test that finds its text
        // also proves that the log makes the missing folder.
        DebugLog::SetLogFilePath((mDir / "logs" / "CorvaneDeckLog.txt").string());
    }
    void TearDown() override
    {
        // Mode and path go back first, so that nothing logged after this test can recreate a file
        // in the folder being deleted.
        DebugLog::SetMode(DebugLog::kStandardError);
        DebugLog::SetLogFilePath("");
        fs::remove_all(mDir);
    }
    std::string LogText() const
    {
        // A missing file reads as an empty string, just like an empty file. Tests that care about
        // the difference check fs::exists as well.
        std::ifstream in(DebugLog::LogFilePath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path mDir;
};

TEST_F(DebugLogTest, OffModesWriteNothingAnywhere)
{
    // 3, -1 and 42 stand for values outside the named modes: they must be as silent as 0, not fall
    // back to standard error or the file.
    for (int mode : {0, 3, -1, 42}) {
        DebugLog::SetMode(mode);
        testing::internal::CaptureStderr();
        DebugLog::Printf("CorvaneHAL::Open()\n");
        DebugLog::Print("kvAVC::Open() : SUCCESS\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "mode " << mode;
        EXPECT_FALSE(fs::exists(DebugLog::LogFilePath())) << "mode " << mode;
    }
}

TEST_F(DebugLogTest, StandardErrorGetsTheTextsAsGivenAndNoFileIsMade)
{
    DebugLog::SetMode(DebugLog::kStandardError);
    testing::internal::CaptureStderr();
    DebugLog::Printf("OnDeviceAdded(%04d) - ", 42);
    DebugLog::Print("it's a new device\n");
    // %04d pads 42 to 0042, and the two texts join without a break because neither call adds a
    // newline of its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OnDeviceAdded(0042) - it's a new device\n");
    EXPECT_FALSE(fs::exists(DebugLog::LogFilePath()));
}

TEST_F(DebugLogTest, TwoCallsMakeOneLineInTheFileInOrder)
{
    DebugLog::SetMode(DebugLog::kFile);
    DebugLog::Printf("  CorvaneHAL::Open() : mAudioDriver->SetSampleRate(%d):", 48000);
    DebugLog::Print("  SUCCEEDED!\n");
    DebugLog::Print("second line\n");
    EXPECT_EQ(LogText(), "  CorvaneHAL::Open() : mAudioDriver->SetSampleRate(48000):  SUCCEEDED!\nsecond line\n");
}

TEST_F(DebugLogTest, FileIsAppendedToAndMayBeMovedAwayBetweenCalls)
{
    DebugLog::SetMode(DebugLog::kFile);
    DebugLog::Print("first\n");
    // After the rename the path is free again. A log that held its descriptor open would keep
    // writing to moved.txt, and "second" would be missing from the new file.
    fs::rename(DebugLog::LogFilePath(), mDir / "moved.txt");
    DebugLog::Print("second\n");
    EXPECT_EQ(LogText(), "second\n");
    DebugLog::Print("third\n");
    EXPECT_EQ(LogText(), "second\nthird\n");
}

TEST_F(DebugLogTest, EmptyTextStillOpensTheFileForAppending)
{
    DebugLog::SetMode(DebugLog::kOff);
    // The off mode comes first as the counterpart: here the same call must not create the file.
    DebugLog::Printf("%s", "");
    EXPECT_FALSE(fs::exists(DebugLog::LogFilePath()));

    // The file and its folder appear even though nothing is written.
    DebugLog::SetMode(DebugLog::kFile);
    DebugLog::Printf("%s", "");
    ASSERT_TRUE(fs::exists(DebugLog::LogFilePath()));
    EXPECT_EQ(LogText(), "");

    // Appending, so what is there stays and the next texts follow on the same line.
    DebugLog::Print("kept");
    // A precision of 0 takes no characters from "dropped", so the formatted text is empty although
    // the format and the argument are not.
    DebugLog::Printf("%.*s", 0, "dropped");
    DebugLog::Print(" - same line\n");
    EXPECT_EQ(LogText(), "kept - same line\n");

    fs::remove(DebugLog::LogFilePath());
    DebugLog::Printf("%s", "");
    EXPECT_TRUE(fs::exists(DebugLog::LogFilePath()));
}

TEST_F(DebugLogTest, PrintWritesPercentSignsVerbatim)
{
    DebugLog::SetMode(DebugLog::kFile);
    // Print takes no arguments, so treating this text as a format would make %s and %n read values
    // that were never passed.
    DebugLog::Print(" - OK - 100%s %d %n %%\n");
    EXPECT_EQ(LogText(), " - OK - 100%s %d %n %%\n");
}

TEST_F(DebugLogTest, UnwritableFolderLosesTheTextQuietly)
{
    // A regular file where the folder should be: no permission trick, so it holds for root too.
    std::ofstream(mDir / "blocker") << "x";
    DebugLog::SetLogFilePath((mDir / "blocker" / "CorvaneDeckLog.txt").string());
    DebugLog::SetMode(DebugLog::kFile);
    DebugLog::Printf("lost %d\n", 1);
    DebugLog::Print("lost too\n");
    EXPECT_FALSE(fs::exists(mDir / "blocker" / "CorvaneDeckLog.txt"));

    // The failure must not stick: with a usable path set, the same mode writes again without
    // another SetMode.
    DebugLog::SetLogFilePath((mDir / "ok.txt").string());
    DebugLog::Print("the next call tries again\n");
    EXPECT_EQ(LogText(), "the next call tries again\n");
}

TEST_F(DebugLogTest, OnlyARegularFileIsWrittenAndAFifoNeverHoldsTheCaller)
{
    // A hang guard, not a timing: the calls under test return at once or never.
    constexpr auto kHangLimit = std::chrono::seconds(20);
    const std::string fifo = (mDir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DebugLog::SetLogFilePath(fifo);
    DebugLog::SetMode(DebugLog::kFile);
    // The two rounds need different defences. With no reader, a plain open for writing waits for
    // one; with a reader, the open succeeds and the text would land in the FIFO unless the file
    // type is checked.
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "someone reads the FIFO" : "no one reads the FIFO");
        // fifo(7): a non-blocking open for reading never waits.
        const int readEnd = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        // The calls run on their own thread so that a blocked write shows up as a failed
        // expectation after the limit instead of hanging the whole test run.
        std::promise<void> returned;
        std::future<void> done = returned.get_future();
        std::thread writer([&returned] {
            DebugLog::Print("CorvaneHAL::Open()\n");
            DebugLog::Printf("%s", "kvAVC::Open() : SUCCESS\n");
            returned.set_value();
        });
        const bool inTime = done.wait_for(kHangLimit) == std::future_status::ready;
        EXPECT_TRUE(inTime) << "the write blocked in open(2)";
        // A blocked writer goes on once the FIFO has a reader, so the test can end either way.
        const int drain = readEnd >= 0 ? readEnd : ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The join has to come after the drain end is open, or a blocked writer would never
        // finish. It also keeps the promise alive for as long as the thread refers to it.
        writer.join();
        char byte = 0;
        // With no writer left, read gives 0, and with a silent writer still connected it gives -1.
        // A result of 1 means that log text went through.
        EXPECT_LE(::read(drain, &byte, 1), 0) << "text went into the FIFO";
        ::close(drain);
    }
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";

    DebugLog::SetLogFilePath((mDir / "after.txt").string());
    DebugLog::Print("the next call still writes\n");
    EXPECT_EQ(LogText(), "the next call still writes\n");
}

TEST_F(DebugLogTest, DefaultFileIsInTheStateFolder)
{
    DebugLog::SetLogFilePath("");
    const char* previous = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer is used just to tell whether the variable was set at all.
    const std::string saved = previous ? previous : "";
    setenv("XDG_STATE_HOME", mDir.c_str(), 1);
    EXPECT_EQ(DebugLog::LogFilePath(), (mDir / "corvane-control-deck" / "CorvaneDeckLog.txt").string());
    DebugLog::SetMode(DebugLog::kFile);
    DebugLog::Print("made its folder\n");
    EXPECT_TRUE(fs::exists(mDir / "corvane-control-deck" / "CorvaneDeckLog.txt"));
    if (previous)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(DebugLogTest, WithNoHomeFolderTheFileModeWritesNoFile)
{
    ScopedEnv home("HOME", nullptr);
    ScopedEnv stateHome("XDG_STATE_HOME", nullptr);
    // The home lookup is replaced too, since clearing the variables alone could still leave a
    // folder to be found by other means.
    const platform::HomeLookup previous = platform::SetHomeLookup([] { return std::string(); });
    DebugLog::SetLogFilePath("");
    DebugLog::SetMode(DebugLog::kFile);
    testing::internal::CaptureStderr();
    DebugLog::Print("nowhere to go\n");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DebugLog::LogFilePath(), "");
    // This searches for the lost text instead of demanding silence, so a notice on standard error
    // is allowed but falling back to it with the text is not.
    EXPECT_EQ(said.find("nowhere to go"), std::string::npos);
    platform::SetHomeLookup(previous);
}

TEST_F(DebugLogTest, NumbersIgnoreTheProcessLocale)
{
    // setlocale returns null for a locale that is not installed and then changes nothing, so the
    // skip leaves the process as it was.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    DebugLog::SetMode(DebugLog::kFile);
    DebugLog::Printf("%.1f\n", 0.5);
    // The locale belongs to the whole process, so it is reset as soon as the number has been
    // formatted.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(LogText(), "0.5\n");
}

} // namespace
