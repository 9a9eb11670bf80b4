// The single-instance lock between real processes: what the kernel does with a flock(2) lock when its
// holder ends, and what a program the holder started carries on.
#include "platform/InstanceLock.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kName = "panel.lock";

// A process that takes the lock and keeps it until it is killed; with `startsProgram` it first starts a
// program of its own (cat, reading a pipe that the test holds open), as the panel starts the updater.
class Holder {
public:
    explicit Holder(bool startsProgram)
    {
        int report[2];
        int input[2];
        if (::pipe(report) != 0 || ::pipe(input) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(report[0]);
            ::close(input[1]);
            platform::InstanceLock lock;
            int answer[2] = {lock.Take(kName), 0};
            if (answer[0] == 0 && startsProgram) {
                posix_spawn_file_actions_t actions;
                posix_spawn_file_actions_init(&actions);
                posix_spawn_file_actions_adddup2(&actions, input[0], 0);
                char cat[] = "/bin/cat";
                char* argv[] = {cat, nullptr};
                pid_t started = 0;
                answer[1] = ::posix_spawn(&started, cat, &actions, nullptr, argv, environ) == 0 ? started : -1;
            }
            [[maybe_unused]] const ssize_t written = ::write(report[1], answer, sizeof answer);
            for (;;)
                ::pause();
        }
        ::close(report[1]);
        ::close(input[0]);
        mProgramInput = input[1];
        int answer[2] = {-1, 0};
        if (mPid > 0 && ::read(report[0], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) {
            mTaken = answer[0];
            mProgram = answer[1];
        }
        ::close(report[0]);
    }
    ~Holder()
    {
        Kill();
        // cat ends once its input closes; by then it is init's to reap.
        ::close(mProgramInput);
    }
    void Kill()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mPid = 0;
        }
    }
    int Taken() const { return mTaken; }
    // The holder's child, not ours: only a signal can ask after it.
    bool ProgramRuns() const { return mProgram > 0 && ::kill(mProgram, 0) == 0; }

private:
    pid_t mPid = 0;
    pid_t mProgram = 0;
    int mTaken = -1;
    int mProgramInput = -1;
};

class InstanceLockTest : public ::testing::Test {
protected:
    ScratchDir mDir;
    ScopedEnv mHome{"HOME", mDir.Path().c_str()};
    ScopedEnv mConfig{"XDG_CONFIG_HOME", mDir.File("config").c_str()};
    ScopedEnv mState{"XDG_STATE_HOME", mDir.File("state").c_str()};
    ScopedEnv mRuntime{"XDG_RUNTIME_DIR", mDir.File("run").c_str()};
};

TEST_F(InstanceLockTest, AnotherProcessIsKeptOutUntilTheHolderEndsEvenByAKill)
{
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0700), 0);
    const struct {
        const char* name;
        bool startsProgram;
    } cases[] = {
        {"the holder alone", false},
        // The started program inherits no descriptor of the lock, so the lock ends with the holder.
        {"the holder started a program that runs on", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Holder holder(c.startsProgram);
        ASSERT_EQ(holder.Taken(), 0);
        ASSERT_EQ(holder.ProgramRuns(), c.startsProgram);
        {
            platform::InstanceLock second;
            EXPECT_EQ(second.Take(kName), EWOULDBLOCK);
            EXPECT_FALSE(second.Held());
        }
        holder.Kill();
        ASSERT_EQ(holder.ProgramRuns(), c.startsProgram);
        platform::InstanceLock next;
        EXPECT_EQ(next.Take(kName), 0) << "the lock outlived the process that held it";
        EXPECT_TRUE(next.Held());
    }
}

// su -, remote sessions and some launchers unset or change $XDG_RUNTIME_DIR: the lock beside the defaults
// files still keeps a second copy out, and the runtime folder is locked too where there is one.
TEST_F(InstanceLockTest, TheLockLiesBesideTheDefaultsFilesWhateverTheRuntimeFolder)
{
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(mDir.File("other-run").c_str(), 0700), 0);
    const std::string config = mDir.File("config/corvane-control-deck/") + kName;
    const std::string ownRun = mDir.File("run/corvane-control-deck");
    const struct {
        const char* name;
        std::optional<std::string> runtime;   // none: unset
        bool runtimeLocked;
    } cases[] = {
        {"the runtime folder", mDir.File("run"), true},
        {"another runtime folder", mDir.File("other-run"), true},
        {"a relative one, which XDG says to ignore", "run", false},
        {"none", std::nullopt, false},
        {"a missing one, not made here: it belongs to the session", mDir.File("missing/run"), false},
    };
    for (const auto& first : cases) {
        for (const auto& second : cases) {
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            std::optional<Holder> holder;
            {
                ScopedEnv runtime("XDG_RUNTIME_DIR", first.runtime ? first.runtime->c_str() : nullptr);
                holder.emplace(false);
            }
            ASSERT_EQ(holder->Taken(), 0);
            ScopedEnv runtime("XDG_RUNTIME_DIR", second.runtime ? second.runtime->c_str() : nullptr);
            platform::InstanceLock lock;
            EXPECT_EQ(lock.Take(kName), EWOULDBLOCK);
            EXPECT_FALSE(lock.Held());
            holder->Kill();

            ASSERT_EQ(lock.Take(kName), 0);
            ASSERT_FALSE(lock.Attempts().empty());
            EXPECT_EQ(lock.Attempts()[0].place, config);
            EXPECT_EQ(lock.Attempts()[0].error, 0);
            struct stat info {};
            ASSERT_EQ(::lstat(config.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            ASSERT_EQ(lock.Attempts().size(), 2u);
            EXPECT_EQ(lock.Attempts()[1].error == 0, second.runtimeLocked) << lock.Attempts()[1].reason;
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat(ownRun.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "no one else may enter the folder";
    EXPECT_FALSE(std::filesystem::exists(mDir.File("missing")));
}

// Something else in the lock file's place never counts as a first start while another place can tell:
// the runtime folder stands in; only where neither can be locked does the start go on unchecked, and then
// the attempts say why.
TEST_F(InstanceLockTest, SomethingElseInTheLockFilesPlaceLeavesItToTheRuntimeFolder)
{
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0700), 0);
    const std::string configFolder = mDir.File("config/corvane-control-deck");
    const std::string runFolder = mDir.File("run/corvane-control-deck");
    std::filesystem::create_directories(configFolder);
    ASSERT_EQ(::mkdir(runFolder.c_str(), 0700), 0);
    WriteAll(mDir.File("elsewhere"), "");
    const struct {
        const char* name;
        int (*make)(const std::string& path, const std::string& elsewhere);
        int error;
        const char* reason;
        bool onlyRoot;   // a file of another user's can only be made by root
    } cases[] = {
        // Without a reader a blocking open would wait for ever.
        {"a FIFO", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600); }, EINVAL,
         "no regular file of this user's is in its place", false},
        {"a folder", [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700); }, EISDIR,
         "a folder is in its place", false},
        {"a link", [](const std::string& p, const std::string& e) { return ::symlink(e.c_str(), p.c_str()); }, ELOOP,
         "a symbolic link is in its place", false},
        {"a file of another user's",
         [](const std::string& p, const std::string&) {
             const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
             const int made = fd >= 0 && ::fchown(fd, 65534, 65534) == 0 ? 0 : -1;
             ::close(fd);
             return made;
         },
         EINVAL, "no regular file of this user's is in its place", true},
    };
    auto plant = [&](const std::string& folder, const auto& c) {
        const std::string path = folder + "/" + kName;
        std::filesystem::remove(path);
        return c.make(path, mDir.File("elsewhere"));
    };
    for (const auto& c : cases) {
        if (c.onlyRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.name);
        std::filesystem::remove(runFolder + "/" + kName);
        ASSERT_EQ(plant(configFolder, c), 0);
        {
            Holder holder(false);
            ASSERT_EQ(holder.Taken(), 0);
            platform::InstanceLock second;
            EXPECT_EQ(second.Take(kName), EWOULDBLOCK);
            EXPECT_FALSE(second.Held());
            ASSERT_GE(second.Attempts().size(), 1u);
            EXPECT_EQ(second.Attempts()[0].error, c.error);
            EXPECT_EQ(second.Attempts()[0].reason, c.reason);

            // The copy holding only the runtime folder's lock still keeps out one that could take the other.
            std::filesystem::remove(configFolder + "/" + kName);
            platform::InstanceLock third;
            EXPECT_EQ(third.Take(kName), EWOULDBLOCK);
            EXPECT_FALSE(third.Held());
        }

        // Nowhere to lock: the start goes on, and the attempts say why for each place.
        ASSERT_EQ(plant(configFolder, c), 0);
        ASSERT_EQ(plant(runFolder, c), 0);
        platform::InstanceLock unchecked;
        EXPECT_EQ(unchecked.Take(kName), c.error);
        EXPECT_FALSE(unchecked.Held());
        ASSERT_EQ(unchecked.Attempts().size(), 2u);
        EXPECT_EQ(unchecked.Attempts()[0].place, configFolder + "/" + kName);
        EXPECT_EQ(unchecked.Attempts()[1].place, runFolder + "/" + kName);
        for (const auto& attempt : unchecked.Attempts())
            EXPECT_EQ(attempt.reason, c.reason);
        std::filesystem::remove(runFolder + "/" + kName);
        std::filesystem::remove(configFolder + "/" + kName);
    }
    // No runtime folder either.
    ASSERT_EQ(::mkdir((configFolder + "/" + kName).c_str(), 0700), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    platform::InstanceLock unchecked;
    EXPECT_EQ(unchecked.Take(kName), ENOENT);
    ASSERT_EQ(unchecked.Attempts().size(), 2u);
    EXPECT_EQ(unchecked.Attempts()[1].place, "$XDG_RUNTIME_DIR");
    EXPECT_EQ(unchecked.Attempts()[1].reason, "not set to an absolute path");
}

} // namespace
