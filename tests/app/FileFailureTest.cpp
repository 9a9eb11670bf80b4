// Mix and defaults files that cannot be read or saved: the user is told which file and why, in an error
// box, and the debug log has the same line. Each way of failing is one the kernel produces for any user,
// root included (root reads and writes whatever the modes say: capabilities(7), CAP_DAC_OVERRIDE); those
// that only modes produce run only where the tests do not run as root.
#include "AppFixture.h"

#include "platform/Paths.h"
#include "tests/TestEnvironment.h"
#include "unit/DebugLog.h"
#include "model/ParameterIds.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}

// The debug log's file for the scope, so a test can read what was logged.
class LogToFile {
public:
    explicit LogToFile(const std::string& path) : mMode(DebugLog::GetMode()), mPath(DebugLog::LogFilePath())
    {
        DebugLog::SetLogFilePath(path);
        DebugLog::SetMode(DebugLog::kFile);
    }
    ~LogToFile()
    {
        DebugLog::SetMode(mMode);
        DebugLog::SetLogFilePath(mPath);
    }

private:
    int mMode;
    std::string mPath;
};

// Files may grow to `bytes` for the scope. A write past it fails with EFBIG instead of raising SIGXFSZ,
// which is ignored meanwhile (setrlimit(2), write(2)): a disk that fills in the middle of a save.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mPrevious);
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, mPrevious.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }

private:
    rlimit mPrevious{};
    void (*mPreviousHandler)(int) = SIG_DFL;
};

std::string ErrorLine(const ShownMessage& message)
{
    return message.caption + " | " + message.text;
}

} // namespace

TEST_F(AppTest, AMixFileThatCannotBeReadSaysWhichAndWhyAndLoadsNothing)
{
    StartOneUnit();
    Settle();
    WriteBytes(TempPath("plain.cvdck"), {1, 2, 3, 4});
    std::filesystem::create_directory(TempPath("folder.cvdck"));
    ASSERT_EQ(::mkfifo(TempPath("fifo.cvdck").c_str(), 0600), 0);
    WriteBytes(TempPath("locked.cvdck"), {1, 2, 3, 4});
    ASSERT_EQ(::chmod(TempPath("locked.cvdck").c_str(), 0), 0);
    struct Case {
        std::string path;
        std::string reason;
        bool evenForRoot;
    };
    const Case cases[] = {
        {TempPath("missing.cvdck"), "No such file or directory", true},
        {TempPath("folder.cvdck"), "Is a directory", true},
        {TempPath("fifo.cvdck"), "Not a regular file", true},
        {TempPath("plain.cvdck/inner.cvdck"), "Not a directory", true},
        {TempPath("locked.cvdck"), "Permission denied", false},
    };
    for (const Case& c : cases) {
        if (!c.evenForRoot && RunsAsRoot())
            continue;
        SCOPED_TRACE(c.path);
        mUI.messages.clear();
        mUI.log.clear();
        mUI.floatShown = true;
        const std::string logFile = TempPath("debug.log");
        std::filesystem::remove(logFile);
        {
            LogToFile log(logFile);
            App().OpenMixFileFromDesktop(c.path);
        }
        const std::string text = "The mix file \"" + c.path + "\" could not be read: " + c.reason + ".";
        ASSERT_EQ(mUI.messages.size(), 1u);
        EXPECT_EQ(ErrorLine(mUI.messages[0]), "Error | " + text);
        EXPECT_EQ(mUI.messages[0].form, MessageForm::kError);
        EXPECT_THAT(mUI.log, ElementsAre("detach float", "message", "attach float"));
        EXPECT_THAT(ReadAll(logFile), HasSubstr(text + "\n"));
        EXPECT_EQ(Get(Param::kInput1MixLevel), 0.5f);
    }
}

TEST_F(AppTest, QuietLoadsShowNothingAndLogAnUnreadableFile)
{
    StartOneUnit();
    Settle();
    const std::string logFile = TempPath("debug.log");
    LogToFile log(logFile);
    EXPECT_FALSE(App().LoadMixFile(TempPath("missing.cvdck"), 102, true));
    EXPECT_THAT(mUI.messages, IsEmpty());
    EXPECT_THAT(ReadAll(logFile), Not(HasSubstr("missing.cvdck")));

    std::filesystem::create_directory(TempPath("folder.cvdck"));
    EXPECT_FALSE(App().LoadMixFile(TempPath("folder.cvdck"), 102, true));
    EXPECT_THAT(mUI.messages, IsEmpty());
    EXPECT_THAT(ReadAll(logFile), HasSubstr("The defaults file \"" + TempPath("folder.cvdck") +
                                            "\" could not be read: Is a directory.\n"));
}

TEST_F(AppTest, AMixFileSaveThatFailsSaysWhichAndWhyAndKeepsTheOldFile)
{
    StartOneUnit();
    Settle();
    WriteBytes(TempPath("plain.cvdck"), {1, 2, 3, 4});
    std::filesystem::create_directory(TempPath("taken.cvdck"));
    ASSERT_EQ(::mkfifo(TempPath("fifo.cvdck").c_str(), 0600), 0);
    std::filesystem::create_directory(TempPath("read-only"));
    ASSERT_EQ(::chmod(TempPath("read-only").c_str(), 0555), 0);
    struct Case {
        std::string path;
        rlim_t fileSizeLimit;   // RLIM_INFINITY for none
        std::string reason;
        bool evenForRoot;
    };
    const Case cases[] = {
        {TempPath("plain.cvdck/x.cvdck"), RLIM_INFINITY, "Not a directory", true},
        {TempPath("no/such/folder/x.cvdck"), RLIM_INFINITY, "No such file or directory", true},
        {TempPath("taken.cvdck"), RLIM_INFINITY, "Is a directory", true},   // the rename over it fails
        {TempPath("plain.cvdck"), 100, "File too large", true},            // 756 bytes do not fit
        {TempPath("fifo.cvdck"), RLIM_INFINITY, "Not a regular file", true},
        {TempPath("read-only/x.cvdck"), RLIM_INFINITY, "Permission denied", false},
    };
    for (const Case& c : cases) {
        if (!c.evenForRoot && RunsAsRoot())
            continue;
        SCOPED_TRACE(c.path);
        mUI.messages.clear();
        mUI.chosenFile = c.path;
        {
            FileSizeLimit limit(c.fileSizeLimit);
            App().SaveMixFileDialog(102);
        }
        ASSERT_EQ(mUI.messages.size(), 1u);
        EXPECT_EQ(ErrorLine(mUI.messages[0]),
                  "Error | The mix file \"" + c.path + "\" could not be saved: " + c.reason + ".");
        EXPECT_EQ(mUI.messages[0].form, MessageForm::kError);
    }
    EXPECT_EQ(FileBytes(TempPath("plain.cvdck")), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(std::filesystem::is_empty(TempPath("taken.cvdck")));
    EXPECT_TRUE(std::filesystem::is_fifo(TempPath("fifo.cvdck")));
    EXPECT_TRUE(std::filesystem::is_empty(TempPath("read-only")));
}

TEST_F(AppTest, ADefaultsFileThatCannotBeSavedAtQuitSaysWhichAndWhy)
{
    Start(Scenario({UnitSpec(42)}), true);
    Set(Param::kInput1MixLevel, 0.375f);
    // A file where the configuration folder should be: no folder can be made, and no file saved in it.
    std::filesystem::remove_all(ConfigDir());
    std::filesystem::create_directories(std::filesystem::path(ConfigDir()).parent_path());
    WriteBytes(ConfigDir(), {});
    ASSERT_TRUE(std::filesystem::is_regular_file(ConfigDir()));
    const std::string path = AppController::GetDefaultsFileName(Guid());

    ASSERT_TRUE(App().BeginExit());

    ASSERT_EQ(mUI.messages.size(), 1u);
    EXPECT_EQ(ErrorLine(mUI.messages[0]), "Error | The defaults file \"" + path + "\" could not be saved: Not a directory.");
    EXPECT_EQ(mUI.messages[0].form, MessageForm::kError);
}

TEST_F(AppTest, ADefaultsFileBehindALinkIsSavedThroughIt)
{
    std::filesystem::create_directories(TempPath("dotfiles"));
    Start(Scenario({UnitSpec(42)}), true);
    const std::string path = AppController::GetDefaultsFileName(Guid());
    const std::string target = TempPath("dotfiles/deck.cvdck");
    WriteBytes(target, {1, 2, 3, 4});
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_directories(ConfigDir());
    std::filesystem::create_symlink(target, path);
    Set(Param::kInput1MixLevel, 0.375f);

    ASSERT_TRUE(App().BeginExit());

    EXPECT_THAT(mUI.messages, IsEmpty());
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path)));
    EXPECT_EQ(FileBytes(target).size(), 756u);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
