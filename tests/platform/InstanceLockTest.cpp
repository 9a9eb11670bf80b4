// The single-instance lock between real processes: what the kernel does with a flock(2) lock when its
// holder ends, and what a program the holder started carries on.
#include "platform/InstanceLock.h"
#include "platform/Paths.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/UserIds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kName = "panel.lock";

// The attempt made at `place`; null when none was.
const platform::InstanceLock::Attempt* AttemptAt(const platform::InstanceLock& lock, const std::string& place)
{
    for (const auto& attempt : lock.Attempts()) {
        if (attempt.place == place)
            return &attempt;
    }
    return nullptr;
}

// A launch in a process of its own that takes the lock and keeps it until it is killed: as the test's
// user or, when the test runs as root, as `uid`, with $XDG_RUNTIME_DIR set to `runtime` (unset for none).
// With `startsProgram` it first starts a program of its own (cat, reading a pipe that the test holds open),
// as the panel starts the updater.
class Holder {
public:
    explicit Holder(bool startsProgram, uid_t uid = ::geteuid(),
                    std::optional<std::string> runtime = RuntimeOfTheTest())
    {
        int report[2];
        int input[2];
        if (::pipe(report) != 0 || ::pipe(input) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(report[0]);
            ::close(input[1]);
            int answer[4] = {-1, 0, -1, 0};
            if (runtime)
                ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
            const bool asUid = uid == ::geteuid() || BecomeUser(uid);
            platform::InstanceLock lock;
            if (asUid) {
                answer[0] = lock.Take(kName);
                const std::string folder = platform::ConfigDir();
                const auto* file = AttemptAt(lock, folder + "/" + kName);
                answer[2] = file ? file->error : -1;
                answer[3] = AttemptAt(lock, folder) ? 1 : 0;
            }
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
        int answer[4] = {-1, 0, -1, 0};
        if (mPid > 0 && ::read(report[0], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) {
            mTaken = answer[0];
            mProgram = answer[1];
            mFileError = answer[2];
            mFolderTried = answer[3] == 1;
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
    // What taking the lock file in the configuration folder gave; -1 when there was no such attempt (no
    // configuration folder to try it in).
    int FileError() const { return mFileError; }
    // Whether the lock on the configuration folder itself was tried.
    bool FolderTried() const { return mFolderTried; }
    // The holder's child, not ours: only a signal can ask after it.
    bool ProgramRuns() const { return mProgram > 0 && ::kill(mProgram, 0) == 0; }

private:
    static std::optional<std::string> RuntimeOfTheTest()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        return runtime ? std::optional<std::string>(runtime) : std::nullopt;
    }

    pid_t mPid = 0;
    pid_t mProgram = 0;
    int mTaken = -1;
    int mFileError = -1;
    bool mFolderTried = false;
    int mProgramInput = -1;
};

// What lies at a path, as far as a launch could change it.
struct Found {
    bool exists = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::string target;   // of a link
    bool operator==(const Found&) const = default;
};

Found Look(const std::string& path)
{
    Found found;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return found;
    found = {true, info.st_mode, info.st_uid, info.st_gid, info.st_ino, S_ISDIR(info.st_mode) ? 0 : info.st_size, {}};
    if (S_ISLNK(info.st_mode))
        found.target = std::filesystem::read_symlink(path).string();
    return found;
}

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
    const std::string configFolder = mDir.File("config/corvane-control-deck");
    const std::string config = configFolder + "/" + kName;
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
            ASSERT_EQ(lock.Attempts().size(), 3u);
            ASSERT_TRUE(AttemptAt(lock, configFolder));
            EXPECT_EQ(AttemptAt(lock, configFolder)->error, 0);
            ASSERT_TRUE(AttemptAt(lock, config));
            EXPECT_EQ(AttemptAt(lock, config)->error, 0);
            struct stat info {};
            ASSERT_EQ(::lstat(config.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(lock.Attempts()[2].error == 0, second.runtimeLocked) << lock.Attempts()[2].reason;
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat(ownRun.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "no one else may enter the folder";
    EXPECT_FALSE(std::filesystem::exists(mDir.File("missing")));
}

// Another user, in a process of their own, who opened `folder` while they could and keeps a lock on it.
class Stranger {
public:
    Stranger(const std::string& folder, uid_t uid)
    {
        int report[2];
        if (::pipe(report) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(report[0]);
            char locked = 0;
            if (BecomeUser(uid)) {
                const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            }
            [[maybe_unused]] const ssize_t written = ::write(report[1], &locked, 1);
            for (;;)
                ::pause();
        }
        ::close(report[1]);
        char locked = 0;
        mLocked = mPid > 0 && ::read(report[0], &locked, 1) == 1 && locked == 1;
        ::close(report[0]);
    }
    ~Stranger()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    bool Locked() const { return mLocked; }

private:
    pid_t mPid = 0;
    bool mLocked = false;
};

// Whatever lies at the lock file's place, every pair of launches that meets the same configuration folder
// keeps the second out, each with a runtime folder of its own; and whatever mode the folder has, or the
// folder a link in its place leads to, it keeps it. A launch kept out by the file makes no attempt on the
// folder. Another user who opened the folder while they could, and keeps a lock on it, keeps out no launch
// that can use its lock file. Root's launch with the user's folders passes them over for its own, and
// neither it nor the user's is kept out. Nothing at the lock file's place is changed.
TEST_F(InstanceLockTest, OneLaunchPerConfigurationFolderWhateverLiesAtTheLockFilesPlace)
{
    const bool root = ::geteuid() == 0;
    // The user whose configuration folder it is: a user of no rights of their own where the test runs
    // as root, so that root's rights show as root's; else the test's user. The stranger is another such.
    const uid_t user = root ? 65534 : ::geteuid();
    const uid_t superuser = 0;
    const uid_t stranger = 65533;
    // Other users must pass through the test's folder to the user's.
    ASSERT_EQ(::chmod(mDir.Path().c_str(), 0711), 0);
    const std::string configHome = mDir.File("config");
    const std::string folder = configHome + "/corvane-control-deck";
    const std::string kept = mDir.File("kept");
    const std::string elsewhere = mDir.File("elsewhere");
    WriteAll(elsewhere, "");

    // What the user left there.
    auto users = [user](std::function<bool(const std::string&)> make) {
        return [user, make](const std::string& p) { return make(p) && ::lchown(p.c_str(), user, user) == 0; };
    };
    auto file = [](uid_t owner, mode_t mode) {
        return [owner, mode](const std::string& p) {
            const int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY, mode);
            const bool made = fd >= 0 && ::fchown(fd, owner, owner) == 0 && ::fchmod(fd, mode) == 0;
            ::close(fd);
            return made;
        };
    };
    // A tmpfs with every inode taken: the kernel's ENOSPC for a file that cannot be made.
    auto noInodes = [&](const std::string& lock) {
        const std::string at = std::filesystem::path(lock).parent_path().string();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        const std::string options = "nr_inodes=8,mode=0700,uid=" + std::to_string(user) + ",gid=" + std::to_string(user);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        for (int i = 0;; ++i) {
            const int fd = ::open((at + "/filler" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd < 0)
                return errno == ENOSPC;
            ::close(fd);
        }
    };
    struct Plant {
        const char* name;
        std::function<bool(const std::string& lock)> make;   // none: nothing at the lock's place
        int userFileError;                                    // what the lock file gives the user's launch
        bool needsRoot = false;                               // a file of root's only root can make
    };
    const Plant kinds[] = {
        {"nothing", nullptr, 0},
        {"the user's own file", file(user, 0600), 0},
        {"a symbolic link", users([&](const std::string& p) { return ::symlink(elsewhere.c_str(), p.c_str()) == 0; }),
         ELOOP},
        {"a dangling link",
         users([&](const std::string& p) { return ::symlink((elsewhere + "-gone").c_str(), p.c_str()) == 0; }), ELOOP},
        // A blocking open would wait for a writer for ever.
        {"a FIFO", users([](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }), EINVAL},
        {"a folder", users([](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }), EISDIR},
        {"the user's own file at 0400", file(user, 0400), EACCES},
        {"root's file, left by a start as root", file(superuser, 0600), EACCES, true},
    };
    struct Row {
        std::string name;
        std::function<bool(const std::string& lock)> plant;
        mode_t folderMode;
        uid_t holder;
        uid_t second;
        int holderFileError;        // what the lock file gives the first launch; 0: it can use it
        bool needsRoot;
        bool throughLink = false;   // the configuration folder is a link to a folder of the user's elsewhere
        bool stranger = false;      // another user keeps a lock on the folder from before the first launch
        bool apart = false;         // the launches hold locks in folders of their own
    };
    std::vector<Row> rows;
    // The same user's launches, in every mode a user may have given the folder: the group's set-group-id
    // folder of a synced or shared one, one open to the group, one open to all, one of their own.
    for (const mode_t mode : {0700, 0755, 02775, 0750}) {
        for (const bool throughLink : {false, true}) {
            for (const Plant& kind : kinds) {
                rows.push_back({std::string(kind.name) + (throughLink ? ", through a link" : "") + ", folder at 0" +
                                    (std::ostringstream() << std::oct << mode).str(),
                                kind.make, mode, user, user, kind.userFileError, kind.needsRoot, throughLink});
            }
        }
    }
    // Only the user's own lock file can tell a copy from a stranger: with it, the stranger's lock keeps no
    // one out, and the user's own second launch is still kept out.
    for (const mode_t mode : {0755, 02775, 0750}) {
        for (const bool throughLink : {false, true}) {
            for (const Plant& kind : {kinds[0], kinds[1]}) {
                rows.push_back({std::string("a stranger's lock, ") + kind.name + (throughLink ? ", through a link" : "") +
                                    ", folder at 0" + (std::ostringstream() << std::oct << mode).str(),
                                kind.make, mode, user, user, 0, true, throughLink, true});
            }
        }
    }
    const Row special[] = {
        {"a read-only configuration folder without the file", nullptr, 0500, user, user, EACCES, false},
        {"no free inodes, and no file", noInodes, 0700, user, user, ENOSPC, true},
        // Run as root with the user's folders, a launch passes over them for root's own: root's launch and
        // the user's keep each other out no more than without HOME, and root's leaves nothing there.
        {"root's file: root's launch first", file(superuser, 0600), 0700, superuser, user, 0, true, false, false, true},
        {"root's file: the user's launch first", file(superuser, 0600), 0700, user, superuser, EACCES, true, false,
         false, true},
        {"the user's file: the user's launch first", file(user, 0600), 0700, user, superuser, 0, true, false, false,
         true},
        {"the user's file: root's launch first", file(user, 0600), 0700, superuser, user, 0, true, false, false, true},
        {"no file: root's launch first", nullptr, 0700, superuser, user, 0, true, false, false, true},
        {"no file in a folder open to all: root's launch first", nullptr, 0755, superuser, user, 0, true, false, false,
         true},
        {"root's file in a folder open to all: the user's launch first", file(superuser, 0600), 0755, user, superuser,
         EACCES, true, false, false, true},
    };
    rows.insert(rows.end(), std::begin(special), std::end(special));

    int row = 0;
    for (const Row& c : rows) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        ++row;
        ::umount2(folder.c_str(), MNT_DETACH);
        ::umount2(kept.c_str(), MNT_DETACH);
        std::filesystem::remove_all(configHome);
        std::filesystem::remove_all(kept);
        ASSERT_EQ(::mkdir(configHome.c_str(), 0755), 0);
        const std::string real = c.throughLink ? kept : folder;
        ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
        ASSERT_EQ(::chown(real.c_str(), user, c.stranger ? stranger : user), 0);
        if (c.throughLink) {
            ASSERT_EQ(::symlink(kept.c_str(), folder.c_str()), 0);
            ASSERT_EQ(::lchown(folder.c_str(), user, user), 0);
        }
        const std::string lock = real + "/" + kName;
        if (c.plant && !c.plant(lock)) {
            GTEST_LOG_(INFO) << c.name << ": could not be made here, " << std::strerror(errno);
            continue;
        }
        // After the chown: it clears the set-group-id bit.
        ASSERT_EQ(::chmod(real.c_str(), c.folderMode), 0);
        const Found planted = Look(lock);
        const Found folderBefore = Look(folder);
        const Found realBefore = Look(real);
        // A runtime folder of each launch's own.
        auto runtimeOf = [&](const char* whose, uid_t uid) {
            const std::string path = mDir.File("run-" + std::to_string(row) + "-" + whose);
            ::mkdir(path.c_str(), 0700);
            [[maybe_unused]] const int owned = ::chown(path.c_str(), uid, uid);
            return path;
        };
        {
            std::optional<Stranger> other;
            if (c.stranger) {
                other.emplace(real, stranger);
                ASSERT_TRUE(other->Locked());
            }
            Holder holder(false, c.holder, runtimeOf("holder", c.holder));
            ASSERT_EQ(holder.Taken(), 0) << "kept out by a lock that is no copy's";
            EXPECT_EQ(holder.FileError(), c.holderFileError) << std::strerror(holder.FileError());
            Holder second(false, c.second, runtimeOf("second", c.second));
            if (c.apart) {
                EXPECT_EQ(second.Taken(), 0) << "kept out by a launch that keeps its lock elsewhere";
            } else {
                EXPECT_EQ(second.Taken(), EWOULDBLOCK) << "a second panel beside the first";
            }
            // Two launches at the same instant must not keep each other out: one kept out by the file never
            // holds the folder, not even for a moment.
            if (second.FileError() == EWOULDBLOCK) {
                EXPECT_FALSE(second.FolderTried()) << "the folder was locked by a launch the file kept out";
            }
        }
        {
            Holder next(false, c.second, runtimeOf("second", c.second));
            EXPECT_EQ(next.Taken(), 0) << "the lock outlived the launch that held it";
        }
        if (c.plant) {
            EXPECT_EQ(Look(lock), planted) << "what lay at the lock's place was changed";
        } else if (c.folderMode != 0500) {
            const Found made = Look(lock);
            EXPECT_TRUE(S_ISREG(made.mode) && (made.mode & 07777) == 0600 && made.uid == user)
                << "the lock file made is no private file of the user's";
        }
        EXPECT_EQ(Look(folder), folderBefore) << "the configuration folder was changed";
        EXPECT_EQ(Look(real), realBefore) << "the folder was changed";
        if (c.apart) {
            const Found roots = Look(mDir.File(".config/corvane-control-deck/") + kName);
            EXPECT_TRUE(roots.exists && roots.uid == superuser) << "root's launch kept no lock of its own";
        }
    }
    ::umount2(folder.c_str(), MNT_DETACH);
    ::umount2(kept.c_str(), MNT_DETACH);
}

// A configuration folder that is a link to one elsewhere (kept with the user's other settings, say) is the
// folder it leads to: a launch that meets it through the link and one that meets it directly are one.
TEST_F(InstanceLockTest, AConfigurationFolderReachedThroughALinkIsTheFolderItLeadsTo)
{
    const std::string kept = mDir.File("kept/corvane-control-deck");
    std::filesystem::create_directories(kept);
    ASSERT_EQ(::chmod(kept.c_str(), 0700), 0);
    std::filesystem::create_directories(mDir.File("config"));
    ASSERT_EQ(::symlink(kept.c_str(), mDir.File("config/corvane-control-deck").c_str()), 0);
    // Only the folder can tell: the lock file cannot be used.
    ASSERT_EQ(::mkfifo((kept + "/" + kName).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(mDir.File("run-through-link").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(mDir.File("run-direct").c_str(), 0700), 0);
    Holder throughLink(false, ::geteuid(), mDir.File("run-through-link"));
    ASSERT_EQ(throughLink.Taken(), 0);
    ScopedEnv config("XDG_CONFIG_HOME", mDir.File("kept").c_str());
    Holder direct(false, ::geteuid(), mDir.File("run-direct"));
    EXPECT_EQ(direct.Taken(), EWOULDBLOCK);
    EXPECT_TRUE(std::filesystem::is_symlink(mDir.File("config/corvane-control-deck")));
}

// Another user who may open the configuration folder may lock it, and could then keep the panel out for
// ever: where the launch holds its lock file, a lock found on its own folder that others may open keeps it
// out no more. A folder only its owner and root may open still keeps it out. No mode is changed.
TEST_F(InstanceLockTest, ALockOnAFolderOthersMayOpenKeepsNoOneOutWhoHoldsTheLockFile)
{
    const std::string folder = mDir.File("config/corvane-control-deck");
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0700), 0);
    const struct {
        const char* name;
        mode_t mode;
        bool keptOut;
    } cases[] = {
        {"open to all", 0755, false},
        {"open to the group", 0750, false},
        {"the group's shared one", 02775, false},
        {"closed to others: only its owner or root holds its lock", 0700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(mDir.File("config"));
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        // Whoever it is, holding the folder's lock and nothing else.
        const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        {
            platform::InstanceLock lock;
            EXPECT_EQ(lock.Take(kName), c.keptOut ? EWOULDBLOCK : 0);
            EXPECT_EQ(lock.Held(), !c.keptOut);
            const auto* onFolder = AttemptAt(lock, folder);
            const auto* onFile = AttemptAt(lock, folder + "/" + kName);
            ASSERT_TRUE(onFolder && onFile);
            EXPECT_EQ(onFolder->error, EWOULDBLOCK);
            EXPECT_EQ(onFile->error, 0);
            if (!c.keptOut) {
                EXPECT_EQ(onFolder->reason,
                          "locked, but other users may open it, so not by another copy for certain");
            }
        }
        ::close(other);
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

// Only where no place can be locked does the start go on unchecked, and then the attempts say why; a copy
// that could lock its runtime folder alone still keeps out one that could lock the configuration folder.
TEST_F(InstanceLockTest, WhereNothingCanBeLockedTheAttemptsSayWhy)
{
    const std::string configFolder = mDir.File("config/corvane-control-deck");
    const std::string runFolder = mDir.File("run/corvane-control-deck");
    std::filesystem::create_directories(mDir.File("config"));
    ASSERT_EQ(::mkdir(mDir.File("run").c_str(), 0700), 0);
    // A file where the configuration folder belongs: neither it nor anything in it can be opened.
    WriteAll(configFolder, "");
    {
        Holder holder(false);
        ASSERT_EQ(holder.Taken(), 0);
        std::filesystem::remove(configFolder);
        platform::InstanceLock second;
        EXPECT_EQ(second.Take(kName), EWOULDBLOCK);
        EXPECT_FALSE(second.Held());
    }
    std::filesystem::remove_all(configFolder);
    WriteAll(configFolder, "");

    std::filesystem::remove(runFolder + "/" + kName);
    ASSERT_EQ(::mkdir((runFolder + "/" + kName).c_str(), 0700), 0);
    {
        platform::InstanceLock unchecked;
        EXPECT_EQ(unchecked.Take(kName), EISDIR);
        EXPECT_FALSE(unchecked.Held());
        ASSERT_EQ(unchecked.Attempts().size(), 3u);
        // In the order tried: the file, the folder, the runtime folder's file.
        EXPECT_EQ(unchecked.Attempts()[0].place, configFolder + "/" + kName);
        EXPECT_EQ(unchecked.Attempts()[0].reason, std::strerror(ENOTDIR));
        EXPECT_EQ(unchecked.Attempts()[1].place, configFolder);
        EXPECT_EQ(unchecked.Attempts()[1].reason, std::strerror(ENOTDIR));
        EXPECT_EQ(unchecked.Attempts()[2].place, runFolder + "/" + kName);
        EXPECT_EQ(unchecked.Attempts()[2].reason, "a folder is in its place");
    }
    // No runtime folder either.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    platform::InstanceLock unchecked;
    EXPECT_EQ(unchecked.Take(kName), ENOENT);
    ASSERT_EQ(unchecked.Attempts().size(), 3u);
    EXPECT_EQ(unchecked.Attempts()[2].place, "$XDG_RUNTIME_DIR");
    EXPECT_EQ(unchecked.Attempts()[2].reason, "not set to an absolute path");
}

} // namespace
