#include "app/wx/Preferences.h"

#include "platform/Paths.h"
#include "unit/DebugLog.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace Preferences {

namespace {

constexpr const char* kFileName = "corvane-control-deck.conf";

// wx asserts on a line whose key is empty ("=x") while it parses the file, which would put its
// assertion box in front of the user at start. Such a line names no setting of ours; the rest reads as usual.
void IgnoreParseAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

// wx reads a file that starts with a UTF-16 or UTF-32 byte-order mark, but writes it back in that encoding
// without the mark, which it then cannot read: the settings would be lost from the next start on. Such a
// file is decoded here and left as it is. Null for any other file. A FIFO is not waited on.
std::unique_ptr<wxFileConfig> OpenWide(const std::string& path)
{
    constexpr size_t kMaxWideBytes = 1 << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while (bytes.size() < kMaxWideBytes && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    auto starts = [&bytes](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    std::unique_ptr<wxMBConv> conv;
    size_t mark = 4;
    if (starts(std::string_view("\xFF\xFE\0\0", 4)))
        conv = std::make_unique<wxMBConvUTF32LE>();
    else if (starts(std::string_view("\0\0\xFE\xFF", 4)))
        conv = std::make_unique<wxMBConvUTF32BE>();
    else if (mark = 2; starts("\xFF\xFE"))
        conv = std::make_unique<wxMBConvUTF16LE>();
    else if (starts("\xFE\xFF"))
        conv = std::make_unique<wxMBConvUTF16BE>();
    else
        return nullptr;
    wxStringInputStream text(wxString(bytes.data() + mark, *conv, bytes.size() - mark));
    return std::make_unique<wxFileConfig>(text);
}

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
    std::unique_ptr<wxFileConfig> config = OpenWide(path);
    if (!config)
        config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(path), wxString(),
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
