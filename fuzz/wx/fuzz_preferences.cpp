// The preferences file as the control panel reads it at start: any bytes in the file, opened through
// wxFileConfig (wx's base library only), the log destination read (and written when missing), the file
// written back when the configuration goes, then read again. The log mode is one the debug log knows,
// and what the program read survives its own rewrite.
#include "app/wx/Preferences.h"
#include "platform/Paths.h"
#include "tests/support/ScratchFolder.h"

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// An assertion in wx is a fault of ours or of wx's: either way the panel would show it to the user.
void FailOnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    __builtin_trap();
}

struct Setup {
    Setup()
    {
        // Preferences live in the configuration folder, which here is the target's own.
        fuzzing::KeepXdgFoldersIn(folder);
        wxSetAssertHandler(FailOnAssert);
        // wxFileConfig reports lines it skips through wx's log; the panel shows them, here they go nowhere.
        wxLog::EnableLogging(false);
    }
    const std::string folder = fuzzing::ScratchFolder("preferences");
    wxInitializer wx;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string path = Preferences::FilePath();
    if (!fuzzing::LiesInside(path, setup.folder))
        __builtin_trap();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    fuzzing::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    std::string logDest;
    const std::string webServer = Preferences::ReadWebServer();
    {
        // As at start: the log destination is read, and written as empty when missing.
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        logDest = Preferences::ReadLogDest(*config);
        const int mode = Preferences::LogModeFor(logDest);
        if (mode < 0 || mode > 2)
            __builtin_trap();
    }
    const std::string written = fuzzing::ReadWholeFile(path);
    {
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        if (Preferences::ReadLogDest(*config) != logDest)
            __builtin_trap();
    }
    // The second run found the key, so it had nothing to write.
    if (fuzzing::ReadWholeFile(path) != written || Preferences::ReadWebServer() != webServer)
        __builtin_trap();
    std::filesystem::remove(path, ignored);
    return 0;
}
