/*
 * Checks how reading or checking a file by path treats a ten-byte file against folders, FIFOs,
 * devices and missing paths. Results are errno values, with 0 for success. ReadRegularFile cuts
 * the data at its limit and still reports the full size, ReadWholeRegularFile refuses a file above
 * the limit, and CheckRegularFile judges by path and limit and hands back no data. Each test
 * builds its files in a scratch folder of its own.
 */
#include "platform/RegularFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

TEST(RegularFileTest, OnlyARegularFileIsReadAndNothingElseBlocks)
{
    ScratchDir dir;
    std::ofstream(dir.File("mix.cvdck"), std::ios::binary) << "0123456789";
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.File("folder"), EISDIR},
        {dir.File("fifo"), EINVAL},   // no writer: a blocking open would wait for ever
        {"/dev/null", EINVAL},
        {dir.File("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bytes{1, 2, 3};
        uint64_t size = 99;
        EXPECT_EQ(platform::ReadRegularFile(c.path, 100, &bytes, &size), c.error);
    }

    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    // A limit of 4 cuts the ten bytes to the first four without an error; size still gives 10,
    // which is how a caller learns that bytes were left out.
    ASSERT_EQ(platform::ReadRegularFile(dir.File("mix.cvdck"), 4, &bytes, &size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'0', '1', '2', '3'}));
    ASSERT_EQ(platform::ReadRegularFile(dir.File("mix.cvdck"), 100, &bytes, &size), 0);
    EXPECT_EQ(bytes.size(), 10u);
}

TEST(RegularFileTest, AFileReadWholeIsRefusedUnreadWhenLongerThanTheLimit)
{
    ScratchDir dir;
    std::ofstream(dir.File("state"), std::ios::binary) << "0123456789";
    std::vector<uint8_t> bytes{1, 2, 3};
    // The limit itself is allowed: ten bytes fail at 9 and pass at 10.
    EXPECT_EQ(platform::ReadWholeRegularFile(dir.File("state"), 9, &bytes), EFBIG);
    ASSERT_EQ(platform::ReadWholeRegularFile(dir.File("state"), 10, &bytes), 0);
    EXPECT_EQ(bytes.size(), 10u);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(platform::ReadWholeRegularFile(dir.File("fifo"), 10, &bytes), EINVAL);
    // /dev/zero never reaches an end, so it has to be refused by its kind and not by counting
    // bytes.
    EXPECT_EQ(platform::ReadWholeRegularFile("/dev/zero", 10, &bytes), EINVAL);
}

TEST(RegularFileTest, TheCheckWithoutOpeningRefusesWhatTheReaderRefusesAndWhatIsTooLong)
{
    ScratchDir dir;
    std::ofstream(dir.File("prefs.conf"), std::ios::binary) << "0123456789";
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // The relative target is resolved from the link's own folder, so it reaches the prefs.conf
    // beside it.
    std::filesystem::create_symlink("prefs.conf", dir.File("link"));
    struct Case {
        std::string path;
        uint64_t maxBytes;
        int error;
    };
    // A link is judged by its target. The last path uses a file as if it were a folder, hence
    // ENOTDIR and not ENOENT.
    const Case cases[] = {
        {dir.File("prefs.conf"), 10, 0},
        {dir.File("link"), 10, 0},
        {dir.File("prefs.conf"), 9, EFBIG},
        {dir.File("folder"), 100, EISDIR},
        {dir.File("fifo"), 100, EINVAL},
        {"/dev/zero", 100, EINVAL},
        {dir.File("missing"), 100, ENOENT},
        {dir.File("prefs.conf/x"), 100, ENOTDIR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::CheckRegularFile(c.path, c.maxBytes), c.error) << c.path << " at most " << c.maxBytes;
}

} // namespace
