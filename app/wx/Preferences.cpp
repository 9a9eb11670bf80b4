#include "app/wx/Preferences.h"

#include "platform/Paths.h"
#include "unit/DebugLog.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

namespace Preferences {

namespace {

constexpr const char* kFileName = "corvane-control-deck.conf";

// wx asserts on a line whose key is empty ("=x") while it parses the file, which would put its
// assertion box in front of the user at start. Such a line names no setting of ours; the rest reads as usual.
void IgnoreParseAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

} // namespace

std::string FilePath()
{
    return platform::ConfigPath(kFileName);
}

std::unique_ptr<wxFileConfig> Open()
{
    const std::string path = FilePath();
    if (path.empty()) {
        // No folder to keep it in: settings live in memory only, and wx must not pick a file of its own.
        wxStringInputStream nothing(wxString{});
        return std::make_unique<wxFileConfig>(nothing);
    }
    platform::MakeDirs(platform::ConfigDir());
    // Empty names: the application and vendor names set at start; the file is ours, not the derived one.
    const wxAssertHandler_t previous = wxSetAssertHandler(IgnoreParseAssertion);
    auto config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(path), wxString(),
                                                 wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    wxSetAssertHandler(previous);
    return config;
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
