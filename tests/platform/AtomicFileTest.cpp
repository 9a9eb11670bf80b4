#include "platform/AtomicFile.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t Mode(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(AtomicFileTest, ASaveRemovesTheDebrisOfAnInterruptedSaveOfTheSameTargetOnly)
{
    ScratchDir dir;
    // Debris: what a save that died between creating and renaming its temporary leaves.
    const char* debris[] = {"mix.cvdck.cvtmp-Ab3xY9", "mix.cvdck.cvtmp-000000", "mix.cvdck.cvtmp-zzzzzz"};
    // Not ours, or not this target's: never touched.
    const char* others[] = {
        "mix.cvdck.cvtmp-Ab3xY",     // five characters
        "mix.cvdck.cvtmp-Ab3xY9Z",   // seven
        "mix.cvdck.cvtmp-Ab_xY9",    // not a letter or digit
        "mix.cvdck.Ab3xY9",          // the bare mkstemp suffix a user's file may well have
        "mix.cvdck.backup",
        "mix.cvdckcvtmp-Ab3xY9",
        "other.cvdck.cvtmp-Ab3xY9",  // another target's
        "xmix.cvdck.cvtmp-Ab3xY9",
    };
    for (const char* name : debris)
        WriteAll(dir.File(name), "half a file");
    for (const char* name : others)
        WriteAll(dir.File(name), "keep me");
    fs::create_directory(dir.File("mix.cvdck.cvtmp-folder"));
    fs::create_symlink(dir.File("mix.cvdck.backup"), dir.File("mix.cvdck.cvtmp-link00"));

    ASSERT_EQ(platform::WriteFileAtomically(dir.File("mix.cvdck"), std::string_view("new")), 0);

    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert({"mix.cvdck", "mix.cvdck.cvtmp-folder", "mix.cvdck.cvtmp-link00"});
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(ReadAll(dir.File("mix.cvdck")), "new");
    EXPECT_EQ(ReadAll(dir.File("mix.cvdck.backup")), "keep me");
}

TEST(AtomicFileTest, ATemporaryOfASaveStillRunningIsNotDebris)
{
    ScratchDir dir;
    const std::string target = dir.File("state");
    platform::AtomicFile slow;
    ASSERT_EQ(slow.Create(target), 0);
    ASSERT_EQ(platform::WriteFileAtomically(target, std::string_view("quick")), 0);
    EXPECT_EQ(Names(dir.Path()).size(), 2u) << "the running save's temporary is still there";
    const std::string text = "slow";
    ASSERT_EQ(slow.Commit(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())), 0);
    EXPECT_EQ(ReadAll(target), "slow");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"state"});
}

TEST(AtomicFileTest, ALockedLeftoverStaysUntilItsLockIsGone)
{
    ScratchDir dir;
    const std::string leftover = dir.File("log.txt.cvtmp-q1w2e3");
    WriteAll(leftover, "");
    const int fd = ::open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(platform::WriteFileAtomically(dir.File("log.txt"), std::string_view("1")), 0);
    EXPECT_TRUE(fs::exists(leftover));
    ::close(fd);
    ASSERT_EQ(platform::WriteFileAtomically(dir.File("log.txt"), std::string_view("2")), 0);
    EXPECT_FALSE(fs::exists(leftover));
}

TEST(AtomicFileTest, ModesComeFromTheOldFileElseFromTheUmaskTheProcessStartedWith)
{
    ScratchDir dir;
    const mode_t startMask = ::umask(0);
    // Changed after start-up: a save no longer reads it, so it cannot race with threads that create files.
    ::umask(0077);
    const int created = platform::WriteFileAtomically(dir.File("new"), std::string_view("x"));
    ::chmod(dir.File("new").c_str(), 0640);
    const int replaced = platform::WriteFileAtomically(dir.File("new"), std::string_view("y"));
    ::umask(startMask);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(Mode(dir.File("new")), 0640u);
    ASSERT_EQ(platform::WriteFileAtomically(dir.File("other"), std::string_view("z")), 0);
    EXPECT_EQ(Mode(dir.File("other")), 0666u & ~startMask);
}

TEST(AtomicFileTest, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind)
{
    ScratchDir dir;
    WriteAll(dir.File("keep"), "old");
    fs::create_directory(dir.File("folder"));
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.File("no/such/folder/x"), ENOENT},
        {dir.File("folder"), EISDIR},   // the rename over a folder fails
        {dir.Path() + "/", EISDIR},
        {dir.File(".."), EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::WriteFileAtomically(c.path, std::string_view("new")), c.error);
    }
    EXPECT_EQ(ReadAll(dir.File("keep")), "old");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"keep", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
}

TEST(AtomicFileTest, AnUncommittedSaveLeavesTheOldFile)
{
    ScratchDir dir;
    WriteAll(dir.File("keep"), "old");
    {
        platform::AtomicFile file;
        ASSERT_EQ(file.Create(dir.File("keep")), 0);
    }
    EXPECT_EQ(ReadAll(dir.File("keep")), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"keep"});
}

} // namespace
