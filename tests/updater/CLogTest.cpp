/*
 * Checks that CLog keeps formatted lines in memory and writes them to a file on request. Saving
 * does not empty the log, so a later save writes the old lines again along with the new ones; only
 * Clear removes them. Lines may come from several threads while another reads them.
 */
#include "updater/CLog.h"

#include "UpdaterFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

TEST(CLog, SavesLinesByteForByteInOrder)
{
    ScratchDir dir;
    CLog log;
    // The text is passed as an argument, so a percent sign inside it, as in the next call, is kept
    // and not taken as a format.
    log.LogMessage("%s : TIMEOUT\n", "IOReturn MacDownloader::EndUpdate()");
    log.LogMessage("%s", "100%d done, no newline");
    log.LogMessage("code 0x%x\n", 0xE00002D6u);
    ASSERT_TRUE(log.SaveToFile(dir.File("a.log").c_str()));
    EXPECT_EQ(ReadAll(dir.File("a.log")),
              "IOReturn MacDownloader::EndUpdate() : TIMEOUT\n100%d done, no newlinecode 0xe00002d6\n");
}

// The second save must replace the file with the whole log. Appending to it would write the first
// line twice.
TEST(CLog, SavingKeepsTheLinesAndASecondSaveAddsNewOnes)
{
    ScratchDir dir;
    CLog log;
    log.LogMessage("This is a firmware updater log!\n");
    ASSERT_TRUE(log.SaveToFile(dir.File("a.log").c_str()));
    EXPECT_EQ(ReadAll(dir.File("a.log")), "This is a firmware updater log!\n");
    log.LogMessage("second\n");
    ASSERT_TRUE(log.SaveToFile(dir.File("a.log").c_str()));
    EXPECT_EQ(ReadAll(dir.File("a.log")), "This is a firmware updater log!\nsecond\n");
    EXPECT_EQ(log.LineCount(), 2u);
}

TEST(CLog, AFailedSaveReturnsFalseAndLeavesNoFile)
{
    ScratchDir dir;
    CLog log;
    log.LogMessage("kept\n");
    // The target folder does not exist, so nothing can be created. The lines must survive, which
    // lets the caller save again elsewhere.
    EXPECT_FALSE(log.SaveToFile(dir.File("no-such-folder/a.log").c_str()));
    EXPECT_FALSE(log.SaveToFile(nullptr));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"kept\n"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(CLog, ASaveClearsAwayWhatAnInterruptedSaveOfTheSameLogLeft)
{
    ScratchDir dir;
    // Stands for the temporary file of a save that was cut off: the target's own name with a
    // suffix.
    std::ofstream(dir.File("a.log.cvtmp-x7Y8z9")) << "half";
    CLog log;
    log.LogMessage("whole\n");
    ASSERT_TRUE(log.SaveToFile(dir.File("a.log").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.log.cvtmp-x7Y8z9")));
    EXPECT_EQ(ReadAll(dir.File("a.log")), "whole\n");
}

// The first message formats to 401 bytes, so the cut also removes its newline. The second is
// exactly 259 bytes and stays whole.
TEST(CLog, LongLinesAreCutAt259Bytes)
{
    CLog log;
    const std::string text(400, 'x');
    log.LogMessage("%s\n", text.c_str());
    log.LogMessage("%s", std::string(259, 'y').c_str());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(259, 'x'));
    EXPECT_EQ(lines[1], std::string(259, 'y'));
}

TEST(CLog, LinesFromTwoThreadsAreAllKeptWhole)
{
    CLog log;
    constexpr int kPerThread = 2000;
    auto writer = [&log](char tag) {
        for (int i = 0; i < kPerThread; ++i)
            log.LogMessage("%c%04d\n", tag, i);
    };
    std::thread worker(writer, 'w');
    writer('m');
    // Reads the lines while the worker may still be adding some, so that reading and writing
    // overlap.
    for (int i = 0; i < 50; ++i)
        (void)log.Lines();
    worker.join();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u * kPerThread);
    int nextWorker = 0;
    for (const std::string& line : lines) {
        // Each line is a tag, four digits and a newline. Any other length means that two lines
        // were mixed.
        ASSERT_EQ(line.size(), 6u);
        if (line[0] == 'w') {
            char expected[8];
            // The two threads may interleave in any way, but the worker's own lines must keep
            // their order, so its numbers have to count up without gaps.
            std::snprintf(expected, sizeof expected, "w%04d\n", nextWorker++);
            EXPECT_EQ(line, expected);
        }
    }
    EXPECT_EQ(nextWorker, kPerThread);
}

TEST(CLog, ClearEmptiesTheLog)
{
    CLog log;
    log.LogMessage("a\n");
    log.Clear();
    EXPECT_EQ(log.LineCount(), 0u);
}
