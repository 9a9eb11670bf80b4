// The preferences file through wx's own file configuration: a file that is no regular one, or far too
// long, is never handed to wx; the defaults hold and the file is left as it was.
#include "app/wx/Preferences.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kServerLine = "CorvaneDeckWebServer=https://mirror.example\n";

struct PreferencesFile : ::testing::Test {
    ScratchDir dir;
    ScopedEnv configHome{"XDG_CONFIG_HOME", dir.Path().c_str()};
    std::string folder = dir.File("corvane-control-deck");
    std::string path = folder + "/corvane-control-deck.conf";

    PreferencesFile() { fs::create_directories(folder); }
    // A file of `size` bytes that wx would read as setting the server, whatever its length: the line,
    // then one long comment.
    void WriteLongFile(size_t size)
    {
        std::string text = kServerLine;
        text += '#';
        text.resize(size - 1, 'x');
        WriteAll(path, text + "\n");
    }
};

TEST_F(PreferencesFile, ARegularFileWithinTheLimitIsRead)
{
    WriteLongFile(Preferences::kMaxFileBytes);
    EXPECT_EQ(Preferences::CheckFile(path), 0);
    EXPECT_EQ(Preferences::ReadWebServer(), "https://mirror.example");
}

TEST_F(PreferencesFile, AFileThatIsNoneOrTooLongGivesTheDefaultsAndIsLeftAsItWas)
{
    struct Case {
        const char* name;
        void (*arrange)(PreferencesFile&);
        int error;
    };
    const Case cases[] = {
        {"one byte too long", [](PreferencesFile& t) { t.WriteLongFile(Preferences::kMaxFileBytes + 1); }, EFBIG},
        // No writer: wx's blocking open would wait for ever.
        {"a FIFO", [](PreferencesFile& t) { ASSERT_EQ(::mkfifo(t.path.c_str(), 0600), 0); }, EINVAL},
        // Endless: wx would read until memory runs out.
        {"a link to /dev/zero", [](PreferencesFile& t) { fs::create_symlink("/dev/zero", t.path); }, EINVAL},
        {"a folder", [](PreferencesFile& t) { fs::create_directory(t.path); }, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(path, ec);
        c.arrange(*this);
        const fs::file_status before = fs::symlink_status(path);
        const uintmax_t sizeBefore = fs::is_regular_file(before) ? fs::file_size(path) : 0;

        EXPECT_EQ(Preferences::CheckFile(path), c.error);
        EXPECT_EQ(Preferences::ReadWebServer(), Preferences::kDefaultWebServer);
        {
            std::unique_ptr<wxFileConfig> config = Preferences::Open();
            EXPECT_EQ(Preferences::ReadLogDest(*config), "");   // written to the config, never to the file
        }

        EXPECT_EQ(fs::symlink_status(path).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(fs::file_size(path), sizeBefore);
        }
        fs::remove(path, ec);
    }
}

TEST_F(PreferencesFile, NoFileIsNoErrorAndOneIsMade)
{
    EXPECT_EQ(Preferences::CheckFile(path), 0);
    {
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        EXPECT_EQ(Preferences::ReadLogDest(*config), "");
    }
    EXPECT_TRUE(fs::is_regular_file(path));
}

} // namespace
