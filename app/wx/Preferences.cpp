#include "app/wx/Preferences.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "unit/DebugLog.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/strconv.h>

#include <string_view>
#include <vector>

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

// wx asserts on a line whose key is empty ("=x") while it parses the file, which would put its
// assertion box in front of the user at start. Such a line names no setting of ours; the rest reads as usual.
void IgnoreParseAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

// wx reads a file that starts with a UTF-16 or UTF-32 byte-order mark, but writes it back in that encoding
// without the mark, which it then cannot read: the settings would be lost from the next start on. Such a
// file is decoded here and left as it is. Null for any other file.
std::unique_ptr<wxFileConfig> OpenWide(const std::string& path)
{
    std::vector<uint8_t> raw;
    if (platform::ReadWholeRegularFile(path, kMaxFileBytes, &raw) != 0)
        return nullptr;
    const std::string bytes(raw.begin(), raw.end());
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
