// The single-instance lock between real processes: what the kernel does with a flock(2) lock when its
// holder ends, and what a program the holder started carries on.
#include "platform/InstanceLock.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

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

TEST_F(InstanceLockTest, TheLockIsKeptInThePrivateRuntimeFolderElseInTheStateFolder)
{
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0755), 0);
    const std::string ownRun = mDir.File("run/corvane-control-deck");
    const std::string state = mDir.File("state/corvane-control-deck");
    const struct {
        std::optional<std::string> runtime;  // none: unset
        std::string folder;
    } cases[] = {
        {mDir.File("run"), ownRun},
        {"run", state},                       // XDG: a relative path is ignored
        {std::nullopt, state},
        {mDir.File("missing/run"), state},    // not made here: it belongs to the session
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime.value_or("unset"));
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
        EXPECT_EQ(platform::InstanceLock::LockFolder(), c.folder);
        platform::InstanceLock lock;
        EXPECT_EQ(lock.Take(kName), 0);
        struct stat info {};
        ASSERT_EQ(::stat((c.folder + "/" + kName).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
    struct stat info {};
    ASSERT_EQ(::stat(ownRun.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "no one else may enter the folder";
    EXPECT_FALSE(std::filesystem::exists(mDir.File("missing")));
}

TEST_F(InstanceLockTest, SomethingElseInTheLockFilesPlaceRefusesAtOnce)
{
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(mDir.File("run/corvane-control-deck").c_str(), 0700), 0);
    const std::string path = mDir.File("run/corvane-control-deck/") + kName;
    WriteAll(mDir.File("elsewhere"), "");
    const struct {
        const char* name;
        int (*make)(const std::string& path, const std::string& elsewhere);
        int error;
    } cases[] = {
        // Without a reader a blocking open would wait for ever.
        {"a FIFO", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600); }, EINVAL},
        {"a folder", [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700); }, EISDIR},
        {"a link", [](const std::string& p, const std::string& e) { return ::symlink(e.c_str(), p.c_str()); }, ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        ASSERT_EQ(c.make(path, mDir.File("elsewhere")), 0);
        platform::InstanceLock lock;
        EXPECT_EQ(lock.Take(kName), c.error);
        EXPECT_FALSE(lock.Held());
    }
}

} // namespace
