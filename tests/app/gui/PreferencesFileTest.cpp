// The preferences file as the panel reads it at start, edited by hand: a line with no key must not raise
// wx's assertion (which would put its box in front of the user), and a file saved in UTF-16 or UTF-32 must
// keep its settings from one start to the next. When the panel writes it, the file is replaced whole or
// not at all, through a link in its place, and only when it was read whole as UTF-8.
#include "app/wx/Preferences.h"
#include "tests/support/TestEnvironment.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(PreferencesFileTest, ALineWithoutAKeyIsPassedOverWithoutAnAssertion)
{
    struct Case {
        const char* text;
        const char* logDest;
    };
    const Case cases[] = {
        {"=x\nCorvaneDeckLogDest=file\n", "file"},
        {"CorvaneDeckLogDest=console\n = spaced\n", "console"},
        {"=\n", ""},
        {"CorvaneDeckLogDest=file\n[Window]\n=inside a group\n", "file"},
    };
    ScratchDir scratch;
    ScopedEnv configHome("XDG_CONFIG_HOME", scratch.Path().c_str());
    // wxFileConfig reports the lines it skips through wx's log, whose box would wait for a click at exit.
    wxLogNull quiet;
    for (const Case& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(Preferences::FilePath()).parent_path());
        WriteAll(Preferences::FilePath(), c.text);
        // The test's own handler fails the test on any assertion, here and after the file is read.
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        EXPECT_EQ(Preferences::ReadLogDest(*config), c.logDest) << c.text;
        const wxAssertHandler_t mine = wxSetAssertHandler(nullptr);
        EXPECT_NE(mine, nullptr) << "the reader must give back the handler it found";
        wxSetAssertHandler(mine);
    }
}

// `text` (ASCII) in UTF-16 or UTF-32 with its byte-order mark, or without it, as an editor saves it.
std::string Wide(const std::string& text, int width, bool bigEndian, bool mark = true)
{
    std::string bytes;
    auto unit = [&](uint32_t c) {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<char>(c >> (8 * (bigEndian ? width - 1 - i : i))));
    };
    if (mark)
        unit(0xFEFF);
    for (char c : text)
        unit(static_cast<unsigned char>(c));
    return bytes;
}

TEST(PreferencesFileTest, AFileInUtf16OrUtf32KeepsItsSettingsFromOneStartToTheNext)
{
    struct Case {
        int width;
        bool bigEndian;
        const char* text;
        const char* logDest;
    };
    const Case cases[] = {
        {2, false, "CorvaneDeckLogDest=console\nCorvaneDeckWebServer=https://a.example\n", "console"},
        {2, true, "CorvaneDeckWebServer=https://a.example\n", ""},   // the missing key is not written
        {4, false, "CorvaneDeckLogDest=file\nCorvaneDeckWebServer=https://a.example\n", "file"},
        {4, true, "CorvaneDeckLogDest=file\nCorvaneDeckWebServer=https://a.example\n", "file"},
    };
    ScratchDir scratch;
    ScopedEnv configHome("XDG_CONFIG_HOME", scratch.Path().c_str());
    // wxFileConfig reports the lines it skips through wx's log, whose box would wait for a click at exit.
    wxLogNull quiet;
    for (const Case& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(Preferences::FilePath()).parent_path());
        const std::string bytes = Wide(c.text, c.width, c.bigEndian);
        WriteAll(Preferences::FilePath(), bytes);
        for (int start = 0; start < 2; ++start) {
            {
                std::unique_ptr<wxFileConfig> config = Preferences::Open();
                EXPECT_EQ(Preferences::ReadLogDest(*config), c.logDest) << c.text << " start " << start;
            }
            EXPECT_EQ(Preferences::ReadWebServer(), "https://a.example") << c.text << " start " << start;
            EXPECT_EQ(ReadAll(Preferences::FilePath()), bytes) << c.text << " start " << start;
        }
    }
}

TEST(PreferencesFileTest, AFileThatIsNotStrictUtf8IsReadAndLeftAsItIs)
{
    struct Case {
        std::string bytes;
        const char* logDest;
        const char* webServer;   // as UTF-8
    };
    const Case cases[] = {
        // A four-byte form past U+10FFFF: wx took it in, then asserted when it wrote the file back.
        {"vaneD\xF4\xBC\x90\x8Dx=1\nCorvaneDeckLogDest=console\n", "console", "https://www.orvalen.example"},
        // A surrogate and an overlong slash.
        {"a=\xED\xA0\x80\nb=\xC0\xAF\nCorvaneDeckLogDest=file\n", "file", "https://www.orvalen.example"},
        // Latin-1, as an older editor saves it; the missing key is not written.
        {"CorvaneDeckWebServer=https://caf\xE9.example\n", "", "https://caf\xC3\xA9.example"},
    };
    ScratchDir scratch;
    ScopedEnv configHome("XDG_CONFIG_HOME", scratch.Path().c_str());
    wxLogNull quiet;
    for (const Case& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(Preferences::FilePath()).parent_path());
        WriteAll(Preferences::FilePath(), c.bytes);
        for (int start = 0; start < 2; ++start) {
            // The test's own handler fails the test on any assertion, here and when the file would be written.
            {
                std::unique_ptr<wxFileConfig> config = Preferences::Open();
                EXPECT_EQ(Preferences::ReadLogDest(*config), c.logDest) << c.bytes << " start " << start;
            }
            EXPECT_EQ(Preferences::ReadWebServer(), c.webServer) << c.bytes << " start " << start;
            EXPECT_EQ(ReadAll(Preferences::FilePath()), c.bytes) << c.bytes << " start " << start;
        }
    }
}

struct SavedPreferences : ::testing::Test {
    ScratchDir scratch;
    ScopedEnv configHome{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    // wxFileConfig reports the lines it skips through wx's log, whose box would wait for a click at exit.
    wxLogNull quiet;

    SavedPreferences()
    {
        std::filesystem::create_directories(std::filesystem::path(Preferences::FilePath()).parent_path());
    }
    // A start: the log destination read, and written as empty when missing, as the configuration goes.
    static std::string Start()
    {
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        return Preferences::ReadLogDest(*config);
    }
};

TEST_F(SavedPreferences, AFileWithNulBytesIsReadAsWellAsItCanBeAndNeverWritten)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* logDest;
        const char* webServer;
    };
    const Case cases[] = {
        {"UTF-16LE without its mark",
         Wide("CorvaneDeckLogDest=console\nCorvaneDeckWebServer=https://a.example\n", 2, false, false), "console",
         "https://a.example"},
        {"UTF-16BE without its mark", Wide("CorvaneDeckLogDest=file\n", 2, true, false), "file",
         Preferences::kDefaultWebServer},
        {"UTF-16LE without its mark or the key", Wide("CorvaneDeckWebServer=https://a.example\n", 2, false, false), "",
         "https://a.example"},
        // NULs in odd and even bytes: no text of any kind; the defaults hold.
        {"UTF-32LE without its mark", Wide("CorvaneDeckLogDest=file\n", 4, false, false), "",
         Preferences::kDefaultWebServer},
        {"a NUL in a line of UTF-8", std::string("CorvaneDeckLogDest=fi\0le\nCorvaneDeckWebServer=x\n", 48), "",
         Preferences::kDefaultWebServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Preferences::FilePath(), c.bytes);
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(Start(), c.logDest) << "start " << start;
            EXPECT_EQ(Preferences::ReadWebServer(), c.webServer) << "start " << start;
            EXPECT_EQ(ReadAll(Preferences::FilePath()), c.bytes) << "start " << start;
        }
    }
}

TEST_F(SavedPreferences, AUtf8FileKeepsItsByteOrderMark)
{
    const std::string mark = "\xEF\xBB\xBF";
    WriteAll(Preferences::FilePath(), mark + "CorvaneDeckWebServer=https://a.example\n");
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(ReadAll(Preferences::FilePath()), mark + "CorvaneDeckWebServer=https://a.example\nCorvaneDeckLogDest=\n");
    EXPECT_EQ(Preferences::ReadWebServer(), "https://a.example");
}

TEST_F(SavedPreferences, ALinkInTheFilesPlaceStaysAndTheFileItNamesKeepsItsMode)
{
    const std::string target = scratch.File("dotfiles/deck.conf");
    std::filesystem::create_directories(scratch.File("dotfiles"));
    WriteAll(target, "CorvaneDeckWebServer=https://a.example\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, Preferences::FilePath());

    EXPECT_EQ(Start(), "");

    ASSERT_TRUE(std::filesystem::is_symlink(Preferences::FilePath()));
    EXPECT_EQ(std::filesystem::read_symlink(Preferences::FilePath()), target);
    EXPECT_EQ(ReadAll(target), "CorvaneDeckWebServer=https://a.example\nCorvaneDeckLogDest=\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// seccomp(2): a filter that ends the process the moment it asks for any rename, before the call runs
// (SECCOMP_RET_KILL_PROCESS), as a kill or a power cut in the middle of a save would. Calls of another
// architecture's numbering pass, as seccomp(2) advises that a filter check the architecture first.
bool KillAtTheFirstRename()
{
#if defined(__x86_64__)
    constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 3, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(SavedPreferences, ASaveKilledBeforeItsRenameLeavesTheFileAsItWas)
{
    const std::string before = "CorvaneDeckWebServer=https://a.example\n";
    WriteAll(Preferences::FilePath(), before);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!KillAtTheFirstRename())
            ::_exit(2);
        Start();   // the key is missing: the file is saved
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "status " << status;

    EXPECT_EQ(ReadAll(Preferences::FilePath()), before);
    EXPECT_EQ(Preferences::ReadWebServer(), "https://a.example");
}

} // namespace
