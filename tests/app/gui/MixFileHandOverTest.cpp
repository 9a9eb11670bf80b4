// What the panel's socket accepts and where it lives; no display needed.
#include "app/wx/MixFileHandOver.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// A folder of the test's own, and $XDG_RUNTIME_DIR as each test sets it, put back afterwards.
class MixFileHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = ::testing::TempDir() + "corvane-handover-" + std::to_string(::getpid());
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            mPrevious = runtime;
    }
    void TearDown() override
    {
        if (mPrevious)
            ::setenv("XDG_RUNTIME_DIR", mPrevious->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(mDir);
    }
    std::string mDir;
    std::optional<std::string> mPrevious;
};

TEST_F(MixFileHandOverTest, OnlyAnAbsolutePathOfAnExistingRegularFileIsAccepted)
{
    const std::string file = mDir + "/Session.cvdck";
    std::ofstream(file) << "mix";
    std::filesystem::create_symlink(file, mDir + "/link.cvdck");
    struct Case {
        const char* name;
        std::string message;
        bool accepted;
    };
    const Case cases[] = {
        {"the file", file, true},
        {"a link to it", mDir + "/link.cvdck", true},
        {"relative", "Session.cvdck", false},
        {"empty", "", false},
        {"missing", mDir + "/missing.cvdck", false},
        {"a folder", mDir, false},
        {"a device", "/dev/null", false},
        {"a NUL inside", file + std::string(1, '\0'), false},
        {"longer than any path", "/" + std::string(MixFileHandOver::kMaxPathBytes, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> path = MixFileHandOver::AcceptPath(c.message.data(), c.message.size());
        EXPECT_EQ(path.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*path, c.message);
        }
    }
    EXPECT_FALSE(MixFileHandOver::AcceptPath(nullptr, 4));
}

TEST_F(MixFileHandOverTest, TheSecondLaunchSendsAnAbsolutePath)
{
    EXPECT_EQ(MixFileHandOver::AbsolutePath("/a/b.cvdck", "/home/u"), "/a/b.cvdck");
    EXPECT_EQ(MixFileHandOver::AbsolutePath("b.cvdck", "/home/u"), "/home/u/b.cvdck");
    EXPECT_EQ(MixFileHandOver::AbsolutePath("../b.cvdck", "/home/u"), "/home/u/../b.cvdck");
}

TEST_F(MixFileHandOverTest, TheSocketLivesInTheUsersRuntimeFolderOrNowhere)
{
    const size_t room = sizeof(sockaddr_un{}.sun_path) - 1;   // the address keeps its terminating NUL
    const std::string tail = "/corvane-control-deck/panel.socket";
    struct Case {
        std::optional<std::string> runtime;
        std::string socket;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"run/user/1000", ""},
        {"/run/user/1000", "/run/user/1000" + tail},
        {std::string(room - tail.size(), '/'), std::string(room - tail.size(), '/') + tail},
        {std::string(room - tail.size() + 1, '/'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime.value_or("(unset)"));
        if (c.runtime)
            ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(MixFileHandOver::SocketPath(), c.socket);
    }
}

TEST_F(MixFileHandOverTest, TheSocketsFolderIsMadePrivateOrRefused)
{
    auto mode = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 0777;
    };
    const std::string fresh = mDir + "/fresh";
    ASSERT_TRUE(MixFileHandOver::PrepareFolder(fresh));
    EXPECT_EQ(mode(fresh), 0700u);

    const std::string open = mDir + "/open";
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0755);
    ASSERT_TRUE(MixFileHandOver::PrepareFolder(open));
    EXPECT_EQ(mode(open), 0700u);

    std::filesystem::create_symlink(fresh, mDir + "/link");
    EXPECT_FALSE(MixFileHandOver::PrepareFolder(mDir + "/link"));
    std::ofstream(mDir + "/file") << "x";
    EXPECT_FALSE(MixFileHandOver::PrepareFolder(mDir + "/file"));
    EXPECT_FALSE(MixFileHandOver::PrepareFolder(mDir + "/missing/deeper"));
}

TEST_F(MixFileHandOverTest, WithNoPanelListeningNothingIsHandedOver)
{
    ::setenv("XDG_RUNTIME_DIR", mDir.c_str(), 1);
    const std::string file = mDir + "/Session.cvdck";
    std::ofstream(file) << "mix";
    EXPECT_FALSE(MixFileHandOver::HandToRunningPanel(file)) << "no folder";

    // A socket left behind by a panel that ended without cleaning up: nobody listens on it.
    ASSERT_TRUE(MixFileHandOver::PrepareFolder(mDir + "/corvane-control-deck"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, MixFileHandOver::SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(MixFileHandOver::HandToRunningPanel(file)) << "a stale socket";
}

} // namespace
