#include "platform/AtomicFile.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// While set, renameat2 answers as a file system without RENAME_NOREPLACE does.
bool g_NoReplaceUnsupported = false;
int g_Renameat2Calls = 0;

} // namespace

// Stands in for the C library's renameat2: a definition in the program comes before the shared library's,
// so the project's code linked in here calls this one (AddressSanitizer does not intercept renameat2).
// rename(2): EINVAL, "The filesystem does not support one of the flags in flags"; no file system the
// tests run on refuses RENAME_NOREPLACE, so only this reaches the no-replace rename's link(2) fallback.
// Otherwise the call goes to the kernel as the C library's would.
extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) noexcept
{
    ++g_Renameat2Calls;
    if (g_NoReplaceUnsupported && (flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, oldFolder, oldPath, newFolder, newPath, flags));
}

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

// Root may write any file whatever its mode (capabilities(7), CAP_DAC_OVERRIDE), so a save that must
// meet a file's mode runs as nobody in a child process when the tests run as root. `folder` is handed
// to that user first.
constexpr uid_t kNobody = 65534;

int AsPlainUser(const std::string& folder, int (*save)(const std::string& folder))
{
    if (::geteuid() != 0)
        return save(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::_exit(save(folder));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LinkText(const std::string& path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path)) ? fs::read_symlink(path, ec).string() : std::string();
}

TEST(AtomicFileTest, ALinkStaysAndTheFileItNamesIsReplacedKeepingItsMode)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // link, what it says; the first is saved
        const char* target;                                       // the file the save must replace
    };
    const Case cases[] = {
        {"absolute", {{"defaults", "@/real/defaults"}}, "real/defaults"},
        {"relative", {{"defaults", "real/defaults"}}, "real/defaults"},
        {"up and over", {{"mine/defaults", "../real/defaults"}}, "real/defaults"},
        {"a chain", {{"defaults", "second"}, {"second", "real/defaults"}}, "real/defaults"},
        {"to a link of another folder", {{"defaults", "real/link"}, {"real/link", "defaults"}}, "real/defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directories(dir.File("real"));
        fs::create_directories(dir.File("mine"));
        WriteAll(dir.File(c.target), "old");
        ASSERT_EQ(::chmod(dir.File(c.target).c_str(), 0604), 0);
        // "@" stands for the scratch folder, which a literal in the table cannot know.
        auto text = [&](const char* says) { return says[0] == '@' ? dir.Path() + (says + 1) : std::string(says); };
        for (const auto& [link, says] : c.links)
            fs::create_symlink(text(says), dir.File(link));

        ASSERT_EQ(platform::WriteFileAtomically(dir.File(c.links.front().first), std::string_view("new")), 0);

        EXPECT_EQ(ReadAll(dir.File(c.target)), "new");
        EXPECT_EQ(Mode(dir.File(c.target)), 0604u);
        for (const auto& [link, says] : c.links)
            EXPECT_EQ(LinkText(dir.File(link)), text(says)) << link;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().string().find(".cvtmp-"), std::string::npos) << entry.path();
    }
}

TEST(AtomicFileTest, ALinkToNothingCreatesItsFileAndALoopIsRefused)
{
    ScratchDir dir;
    fs::create_symlink("made-by-the-save", dir.File("defaults"));
    ASSERT_EQ(platform::WriteFileAtomically(dir.File("defaults"), std::string_view("new")), 0);
    EXPECT_EQ(LinkText(dir.File("defaults")), "made-by-the-save");
    EXPECT_EQ(ReadAll(dir.File("made-by-the-save")), "new");

    fs::create_symlink("loop-b", dir.File("loop-a"));
    fs::create_symlink("loop-a", dir.File("loop-b"));
    EXPECT_EQ(platform::WriteFileAtomically(dir.File("loop-a"), std::string_view("new")), ELOOP);
    EXPECT_EQ(LinkText(dir.File("loop-a")), "loop-b");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"defaults", "made-by-the-save", "loop-a", "loop-b"}));
}

TEST(AtomicFileTest, AFileTheUserMayNotWriteIsAFailedSaveThroughALinkOrNot)
{
    ScratchDir dir;
    fs::create_directories(dir.File("real"));
    WriteAll(dir.File("real/defaults"), "old");
    ASSERT_EQ(::chmod(dir.File("real/defaults").c_str(), 0444), 0);
    fs::create_symlink("real/defaults", dir.File("defaults"));

    const int saved = AsPlainUser(dir.Path(), [](const std::string& folder) {
        const int throughLink = platform::WriteFileAtomically(folder + "/defaults", std::string_view("new"));
        const int direct = platform::WriteFileAtomically(folder + "/real/defaults", std::string_view("new"));
        return throughLink == EACCES && direct == EACCES ? 0 : 1;
    });

    EXPECT_EQ(saved, 0) << "both saves must fail with EACCES";
    EXPECT_EQ(ReadAll(dir.File("real/defaults")), "old");
    EXPECT_EQ(Mode(dir.File("real/defaults")), 0444u);
    EXPECT_EQ(LinkText(dir.File("defaults")), "real/defaults");
    EXPECT_EQ(Names(dir.File("real")), std::set<std::string>{"defaults"});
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
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.File("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
    fs::create_symlink("fifo", dir.File("link-to-fifo"));
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.File("no/such/folder/x"), ENOENT},
        {dir.File("keep/x"), ENOTDIR},
        {dir.File("folder"), EISDIR},
        {dir.Path() + "/", EISDIR},
        {dir.File(".."), EISDIR},
        // Only a regular file is replaced: as root, a rename over a device node would succeed.
        {dir.File("fifo"), EINVAL},
        {dir.File("socket"), EINVAL},
        {dir.File("link-to-fifo"), EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::WriteFileAtomically(c.path, std::string_view("new")), c.error);
    }
    EXPECT_EQ(ReadAll(dir.File("keep")), "old");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"keep", "folder", "fifo", "socket", "link-to-fifo"}));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_TRUE(fs::is_socket(dir.File("socket")));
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

// The write itself fails part way: the file-size limit (setrlimit(2), RLIMIT_FSIZE) makes write(2) fail
// with EFBIG once the file would grow past it. Run in a child, since the limit holds for the whole process.
TEST(AtomicFileTest, AWriteThatFailsPartWayKeepsTheOldFileWhole)
{
    struct Case {
        const char* name;
        const char* old;   // null: no file there before the save
        rlim_t limit;      // bytes the save may write
    };
    const Case cases[] = {
        {"nothing written", "the old settings", 0},
        {"a part written", "the old settings", 8},
        {"a part written over a shorter file", "old", 8},
        {"a new file", nullptr, 8},
    };
    const std::string text(64, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.old)
            WriteAll(dir.File("defaults"), c.old);
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit limit{c.limit, c.limit};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(255);
            ::_exit(platform::WriteFileAtomically(dir.File("defaults"), text));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), EFBIG);
        if (c.old) {
            EXPECT_EQ(ReadAll(dir.File("defaults")), c.old);
            EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"defaults"});
        } else {
            EXPECT_TRUE(Names(dir.Path()).empty());
        }
    }
}

// The two ways a rename that replaces nothing is made: with renameat2's RENAME_NOREPLACE, and, where the
// file system answers that flag with EINVAL, by link(2) to the new name and unlink(2) of the old.
enum class NoReplace { kRenameFlag, kLinkFallback };

// Names the tests' two runs, and the way in a failure's report.
void PrintTo(NoReplace way, std::ostream* out)
{
    *out << (way == NoReplace::kRenameFlag ? "RenameFlag" : "LinkFallback");
}

class AtomicFileNoReplaceTest : public ::testing::TestWithParam<NoReplace> {
protected:
    void SetUp() override
    {
        g_NoReplaceUnsupported = GetParam() == NoReplace::kLinkFallback;
        g_Renameat2Calls = 0;
    }
    void TearDown() override
    {
        g_NoReplaceUnsupported = false;
        EXPECT_GT(g_Renameat2Calls, 0) << "the code under test did not reach the test's renameat2";
    }
};

INSTANTIATE_TEST_SUITE_P(, AtomicFileNoReplaceTest, ::testing::Values(NoReplace::kRenameFlag, NoReplace::kLinkFallback),
                         ::testing::PrintToStringParamName());

} // namespace

TEST_P(AtomicFileNoReplaceTest, SetAsideKeepsTheFileUnderANewNameNeverOverAnother)
{
    struct Case {
        const char* name;
        void (*arrange)(const ScratchDir&);   // puts something at "defaults"
        std::vector<const char*> taken;       // names already there, each holding "taken"
        const char* aside;                    // where the file must end up
        const char* link;                     // what "defaults" says afterwards; empty for no link
        const char* ending = "";              // kept last in the new name
        bool asSeen = false;                  // only the file as it is now may be moved
    };
    const Case cases[] = {
        {"a file", [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); }, {}, "defaults.bad", ""},
        {"a file whose name is taken",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); },
         {"defaults.bad"},
         "defaults.bad-2",
         ""},
        {"a file whose names are taken twice",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); },
         {"defaults.bad", "defaults.bad-2"},
         "defaults.bad-3",
         ""},
        {"a file behind a link: the link stays for the next save",
         [](const ScratchDir& d) {
             fs::create_directories(d.File("real"));
             WriteAll(d.File("real/file"), "old");
             fs::create_symlink("real/file", d.File("defaults"));
         },
         {},
         "real/file.bad",
         "real/file"},
        {"a file with an ending to keep last",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); },
         {},
         "defaults.bad.cvdck",
         "",
         ".cvdck"},
        {"a file with an ending to keep last, whose names are taken",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); },
         {"defaults.bad.cvdck", "defaults.bad-2.cvdck", "defaults.bad-2"},
         "defaults.bad-3.cvdck",
         "",
         ".cvdck"},
        {"a file behind a link, whose name has the ending: it comes once, last",
         [](const ScratchDir& d) {
             fs::create_directories(d.File("real"));
             WriteAll(d.File("real/deck.cvdck"), "old");
             fs::create_symlink("real/deck.cvdck", d.File("defaults"));
         },
         {"real/deck.cvdck.bad"},
         "real/deck.bad.cvdck",
         "real/deck.cvdck",
         ".cvdck"},
        {"a file behind a link, still the one looked at",
         [](const ScratchDir& d) {
             fs::create_directories(d.File("real"));
             WriteAll(d.File("real/file"), "old");
             fs::create_symlink("real/file", d.File("defaults"));
         },
         {},
         "real/file.bad",
         "real/file",
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        c.arrange(dir);
        for (const char* name : c.taken)
            WriteAll(dir.File(name), "taken");
        const fs::file_type type = fs::status(dir.File("defaults")).type();
        struct stat now {};
        ASSERT_EQ(::stat(dir.File("defaults").c_str(), &now), 0);
        const platform::FileIdentity seen = platform::FileIdentity::Of(now);

        std::string movedTo;
        ASSERT_EQ(platform::SetAside(dir.File("defaults"), ".bad", &movedTo, {c.ending, c.asSeen ? &seen : nullptr}), 0);

        EXPECT_EQ(movedTo, dir.File(c.aside));
        EXPECT_EQ(fs::symlink_status(dir.File(c.aside)).type(), type);
        if (type == fs::file_type::regular) {
            EXPECT_EQ(ReadAll(dir.File(c.aside)), "old");
        }
        for (const char* name : c.taken)
            EXPECT_EQ(ReadAll(dir.File(name)), "taken") << name;
        EXPECT_EQ(LinkText(dir.File("defaults")), c.link);
        if (std::string(c.link).empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("defaults"))));
        }
    }
}

// Only a file makes way: a folder, a FIFO, a link loop or nothing stays where it is, and a link to a
// folder does not move the folder.
TEST(AtomicFileTest, SetAsideLeavesAnythingButAFileWhereItIs)
{
    struct Case {
        const char* name;
        void (*arrange)(const ScratchDir&);   // puts something at "defaults", or nothing
        int error;
        // When set, changes what was looked at after arrange; only what was looked at may be moved.
        void (*change)(const ScratchDir&) = nullptr;
    };
    const Case cases[] = {
        {"a folder", [](const ScratchDir& d) { fs::create_directories(d.File("defaults/inner")); }, EISDIR},
        {"a link to a folder",
         [](const ScratchDir& d) {
             fs::create_directories(d.File("Music/album"));
             fs::create_directory_symlink("Music", d.File("defaults"));
         },
         EISDIR},
        {"a FIFO", [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.File("defaults").c_str(), 0600), 0); }, EINVAL},
        {"a link loop",
         [](const ScratchDir& d) {
             fs::create_symlink("loop-b", d.File("defaults"));
             fs::create_symlink("defaults", d.File("loop-b"));
         },
         ELOOP},
        {"a link to nothing", [](const ScratchDir& d) { fs::create_symlink("nothing", d.File("defaults")); }, ENOENT},
        {"nothing", [](const ScratchDir&) {}, ENOENT},
        {"a file another was renamed over since it was looked at",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); }, ESTALE,
         [](const ScratchDir& d) {
             WriteAll(d.File("new"), "new");
             fs::rename(d.File("new"), d.File("defaults"));
         }},
        {"a file written since, to the same size, stamped a nanosecond later",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); }, ESTALE,
         [](const ScratchDir& d) {
             struct stat before {};
             ASSERT_EQ(::stat(d.File("defaults").c_str(), &before), 0);
             WriteAll(d.File("defaults"), "new");
             timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             times[1].tv_nsec += times[1].tv_nsec < 999'999'999 ? 1 : -1;
             ASSERT_EQ(::utimensat(AT_FDCWD, d.File("defaults").c_str(), times, 0), 0);
         }},
        // Within one tick of the file system's clock, or with its time put back, only the size tells.
        {"a file rewritten to another size since, its time put back",
         [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); }, ESTALE,
         [](const ScratchDir& d) {
             struct stat before {};
             ASSERT_EQ(::stat(d.File("defaults").c_str(), &before), 0);
             WriteAll(d.File("defaults"), "rewritten");
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, d.File("defaults").c_str(), times, 0), 0);
         }},
        {"a file grown since", [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); }, ESTALE,
         [](const ScratchDir& d) { std::ofstream(d.File("defaults"), std::ios::app) << "er"; }},
        {"a file removed since", [](const ScratchDir& d) { WriteAll(d.File("defaults"), "old"); }, ESTALE,
         [](const ScratchDir& d) { fs::remove(d.File("defaults")); }},
        {"a link led to another file since",
         [](const ScratchDir& d) {
             WriteAll(d.File("first"), "old");
             WriteAll(d.File("second"), "old");
             fs::create_symlink("first", d.File("defaults"));
         },
         ESTALE,
         [](const ScratchDir& d) {
             fs::remove(d.File("defaults"));
             fs::create_symlink("second", d.File("defaults"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        c.arrange(dir);
        platform::FileIdentity seen;
        if (c.change) {
            struct stat looked {};
            ASSERT_EQ(::stat(dir.File("defaults").c_str(), &looked), 0);
            seen = platform::FileIdentity::Of(looked);
            c.change(dir);
        }
        const std::set<std::string> before = Names(dir.Path());
        const std::string link = LinkText(dir.File("defaults"));
        std::string movedTo;
        EXPECT_EQ(platform::SetAside(dir.File("defaults"), ".bad", &movedTo, {"", c.change ? &seen : nullptr}),
                  c.error);
        EXPECT_EQ(movedTo, "");
        EXPECT_EQ(Names(dir.Path()), before);
        EXPECT_EQ(LinkText(dir.File("defaults")), link);
    }
}

// A new file replaces nothing, so no link at a name it may take is followed: whatever lies there takes the
// name, and the file goes to the next free one in the same folder. Nothing the links point at, in the
// user's folder beside it, is made or changed.
TEST_P(AtomicFileNoReplaceTest, ANewFileTakesTheFirstFreeNameAndReplacesNothing)
{
    struct Case {
        const char* name;
        void (*arrange)(const ScratchDir&);   // puts things at "state/run.log" and on; "home" is the user's
        const char* writtenTo;                // in "state"
    };
    const Case cases[] = {
        {"a free name", [](const ScratchDir&) {}, "run.log"},
        {"a file", [](const ScratchDir& d) { WriteAll(d.File("state/run.log"), "taken"); }, "run.log-2"},
        {"names taken twice",
         [](const ScratchDir& d) {
             WriteAll(d.File("state/run.log"), "taken");
             WriteAll(d.File("state/run.log-2"), "taken");
         },
         "run.log-3"},
        {"a file the user may not write",
         [](const ScratchDir& d) {
             WriteAll(d.File("state/run.log"), "taken");
             ::chmod(d.File("state/run.log").c_str(), 0444);
         },
         "run.log-2"},
        {"a link to nothing",
         [](const ScratchDir& d) { fs::create_symlink("../home/nothing", d.File("state/run.log")); }, "run.log-2"},
        {"an absolute link to nothing",
         [](const ScratchDir& d) { fs::create_symlink(d.File("home/nothing"), d.File("state/run.log")); }, "run.log-2"},
        {"a link to a file of the user's",
         [](const ScratchDir& d) { fs::create_symlink("../home/notes.txt", d.File("state/run.log")); }, "run.log-2"},
        {"a link loop",
         [](const ScratchDir& d) {
             fs::create_symlink("loop-b", d.File("state/run.log"));
             fs::create_symlink("run.log", d.File("state/loop-b"));
         },
         "run.log-2"},
        {"a link to a folder",
         [](const ScratchDir& d) { fs::create_directory_symlink("../home/Music", d.File("state/run.log")); },
         "run.log-2"},
        {"a folder", [](const ScratchDir& d) { fs::create_directories(d.File("state/run.log/inner")); }, "run.log-2"},
        {"a FIFO", [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.File("state/run.log").c_str(), 0600), 0); },
         "run.log-2"},
        {"links at two names",
         [](const ScratchDir& d) {
             fs::create_symlink("../home/notes.txt", d.File("state/run.log"));
             fs::create_symlink("../home/nothing", d.File("state/run.log-2"));
         },
         "run.log-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directories(dir.File("state"));
        fs::create_directories(dir.File("home/Music/album"));
        WriteAll(dir.File("home/notes.txt"), "the user's notes");
        c.arrange(dir);
        const auto home = FolderSnapshot(dir.File("home"));
        auto state = FolderSnapshot(dir.File("state"));

        std::string writtenTo;
        EXPECT_EQ(platform::WriteNewFile(dir.File("state/run.log"), std::string_view("new"), &writtenTo), 0);

        EXPECT_EQ(writtenTo, dir.File("state/") + c.writtenTo);
        // The new file, and nothing else: no temporary is left, and what took the names is as it was.
        state[c.writtenTo] = "file holding new";
        EXPECT_EQ(FolderSnapshot(dir.File("state")), state);
        EXPECT_EQ(FolderSnapshot(dir.File("home")), home);
    }
}

// Whatever stops the new file leaves nothing behind.
TEST(AtomicFileTest, ANewFileThatCannotBeWrittenLeavesNothing)
{
    struct Case {
        const char* name;
        void (*arrange)(const ScratchDir&);
        int (*write)(const std::string& folder);   // run as a plain user when the tests run as root
        int error;
    };
    constexpr int kNamesTried = 100;
    const Case cases[] = {
        {"a folder that may not be written",
         [](const ScratchDir& d) { ::chmod(d.File("state").c_str(), 0555); },
         [](const std::string& folder) {
             std::string writtenTo;
             return platform::WriteNewFile(folder + "/state/run.log", std::string_view("new"), &writtenTo);
         },
         EACCES},
        {"every name taken",
         [](const ScratchDir& d) {
             for (int k = 1; k <= kNamesTried; ++k) {
                 const std::string name = d.File("state/run.log") + (k == 1 ? "" : "-" + std::to_string(k));
                 fs::create_symlink("../home/nothing", name);
             }
         },
         nullptr, EEXIST},
        {"no folder", [](const ScratchDir& d) { fs::remove(d.File("state")); }, nullptr, ENOENT},
        {"a file in the folder's place",
         [](const ScratchDir& d) {
             fs::remove(d.File("state"));
             WriteAll(d.File("state"), "a file");
         },
         nullptr, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directories(dir.File("state"));
        fs::create_directories(dir.File("home"));
        c.arrange(dir);
        const auto before = FolderSnapshot(dir.Path());
        int error = 0;
        if (c.write) {
            error = AsPlainUser(dir.Path(), c.write);
        } else {
            std::string writtenTo;
            error = platform::WriteNewFile(dir.File("state/run.log"), std::string_view("new"), &writtenTo);
            EXPECT_EQ(writtenTo, "");
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(FolderSnapshot(dir.Path()), before);
    }
}
