/*
 * Starts the firmware updater through StartUpdater and checks the bargain it keeps with the unit:
 * a failed start returns the errno value and leaves the unit open, a successful one returns 0 and
 * closes it.
 */
#include "AppFixture.h"

#include "app/UpdaterLaunch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sys/wait.h>

namespace {

void WriteProgram(const std::string& path, const char* content, std::filesystem::perms perms)
{
    // The temporary stream closes at the end of the statement, so the content is complete before
    // the permissions are narrowed.
    std::ofstream(path, std::ios::binary) << content;
    std::filesystem::permissions(path, perms);
}

TEST_F(AppTest, AnUpdaterThatDoesNotStartLeavesTheUnitOpenAndSaysWhy)
{
    using std::filesystem::perms;
    WriteProgram(TempPath("garbage"), "\x01\x02 not a program", perms::owner_all);
    WriteProgram(TempPath("not-executable"), "#!/bin/true\n", perms::owner_read | perms::owner_write);
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {TempPath("missing"), ENOENT},
        {"corvane-deck-updater", EINVAL},   // never looked up along PATH
        {TempPath("garbage"), ENOEXEC},     // and never handed to a shell instead
        {TempPath("not-executable"), EACCES},
    };
    StartOneUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StartUpdater(c.path, Hal()), c.error);
        EXPECT_TRUE(Hal().IsOpen());
    }
    EXPECT_EQ(UpdaterStartFailedText(ENOENT), std::string("The firmware updater could not be started: ") +
                                                  std::strerror(ENOENT) + ".");
}

TEST_F(AppTest, AnUpdaterThatStartsTakesTheUnitOver)
{
    StartOneUnit();
    ASSERT_TRUE(Hal().IsOpen());
    EXPECT_EQ(StartUpdater("/bin/true", Hal()), 0);
    EXPECT_FALSE(Hal().IsOpen());
    // Collects the started child, and any other, until waitpid reports that none is left, so no
    // zombie remains for later tests.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
}

} // namespace
