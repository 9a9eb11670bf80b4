// The preferences file as the panel reads it at start, edited by hand: a line with no key must not raise
// wx's assertion (which would put its box in front of the user), and a file saved in UTF-16 or UTF-32 must
// keep its settings from one start to the next.
#include "app/wx/Preferences.h"
#include "tests/support/TestEnvironment.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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

// `text` (ASCII) in UTF-16 or UTF-32 with its byte-order mark, as an editor saves it.
std::string Wide(const std::string& text, int width, bool bigEndian)
{
    std::string bytes;
    auto unit = [&](uint32_t c) {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<char>(c >> (8 * (bigEndian ? width - 1 - i : i))));
    };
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

} // namespace
