// The preferences file as the panel reads it at start, damaged by hand: a line with no key must not raise
// wx's assertion (which would put its box in front of the user), and the settings around it still count.
#include "app/wx/Preferences.h"
#include "tests/TestEnvironment.h"

#include <wx/fileconf.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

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
    for (const Case& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(Preferences::FilePath()).parent_path());
        WriteText(Preferences::FilePath(), c.text);
        // The test's own handler fails the test on any assertion, here and after the file is read.
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        EXPECT_EQ(Preferences::ReadLogDest(*config), c.logDest) << c.text;
        const wxAssertHandler_t mine = wxSetAssertHandler(nullptr);
        EXPECT_NE(mine, nullptr) << "the reader must give back the handler it found";
        wxSetAssertHandler(mine);
    }
}

} // namespace
