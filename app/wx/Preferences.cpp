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

// Whether `bytes` are UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsStrictUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t more = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            more = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i <= more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// Two kinds of file wx reads but cannot write back: one in UTF-16 or UTF-32, which it writes in that
// encoding without the byte-order mark and then cannot read, so the settings would be lost from the next
// start on; and one that is not strict UTF-8, where a sequence shaped like UTF-8 that names no character
// (past U+10FFFF, say) is taken in and then makes wx assert when it writes the file. Such a file is decoded
// here (the latter as Latin-1), read from memory and left as it is. Null for a UTF-8 file, which wx reads
// and writes itself.
std::unique_ptr<wxFileConfig> OpenUnwritable(const std::string& path)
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
    if (conv) {
        wxStringInputStream text(wxString(bytes.data() + mark, *conv, bytes.size() - mark));
        return std::make_unique<wxFileConfig>(text);
    }
    if (IsStrictUtf8(bytes))
        return nullptr;
    wxStringInputStream text(wxString::From8BitData(bytes.data(), bytes.size()));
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
    std::unique_ptr<wxFileConfig> config = OpenUnwritable(path);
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
