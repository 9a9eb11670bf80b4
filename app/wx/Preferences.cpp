#include "app/wx/Preferences.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "unit/DebugLog.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cerrno>
#include <cstring>

namespace Preferences {

namespace {

constexpr const char* kFileName = "corvane-control-deck.conf";

// Settings kept only in memory, never written.
std::unique_ptr<wxFileConfig> InMemory()
{
    wxStringInputStream nothing(wxString{});
    return std::make_unique<wxFileConfig>(nothing);
}

} // namespace

int CheckFile(const std::string& path)
{
    const int error = platform::CheckRegularFile(path, kMaxFileBytes);
    return error == ENOENT ? 0 : error;
}

std::string FilePath()
{
    return platform::ConfigPath(kFileName);
}

std::unique_ptr<wxFileConfig> Open()
{
    const std::string path = FilePath();
    // No folder to keep it in: settings live in memory only, and wx must not pick a file of its own.
    if (path.empty())
        return InMemory();
    // wx would wait on a FIFO and read a huge file whole into memory. Such a file is unreadable, as a
    // damaged one is: the defaults hold, and the file is left as it is.
    if (const int error = CheckFile(path); error != 0) {
        DebugLog::Printf("The preferences file %s is not read: %s.\n", path.c_str(),
                         error == EINVAL ? "not a regular file" : std::strerror(error));
        return InMemory();
    }
    platform::MakeDirs(platform::ConfigDir());
    // Empty names: the application and vendor names set at start; the file is ours, not the derived one.
    return std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(path), wxString(),
                                          wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

int LogModeFor(const std::string& value)
{
    if (value == "file")
        return DebugLog::kFile;
    if (value == "console")
        return DebugLog::kStandardError;
    return DebugLog::kOff;
}

std::string ReadLogDest(wxFileConfig& config)
{
    if (!config.Exists(kLogDestKey))
        config.Write(kLogDestKey, wxString());
    return std::string(config.Read(kLogDestKey, wxString()).utf8_str());
}

std::string ReadWebServer()
{
    std::unique_ptr<wxFileConfig> config = Open();
    return std::string(config->Read(kWebServerKey, wxString(kDefaultWebServer)).utf8_str());
}

} // namespace Preferences
