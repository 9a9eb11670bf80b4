#include "app/wx/Preferences.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "unit/DebugLog.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/strconv.h>

#include <string_view>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>

namespace Preferences {

namespace {

constexpr const char* kFileName = "corvane-control-deck.conf";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A file read whole as UTF-8, saved back only when a setting changed, and then through the atomic writer:
// wx's own save removes the file before it renames its temporary into place and syncs nothing, so a kill
// in between loses the file, and it puts a plain file in place of a link. wx reads the file (and the
// system-wide one) itself, as a whole.
class SavedConfig final : public wxFileConfig {
public:
    // `mark` is the file's byte-order mark, which wx skips and the save puts back.
    SavedConfig(const std::string& path, std::string_view mark)
        : wxFileConfig(wxString(), wxString(), wxString::FromUTF8(path), wxString(),
                       wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE),
          mPath(path), mMark(mark)
    {
        DisableAutoSave();
    }
    ~SavedConfig() override { Flush(); }

    // Whether what was read saves back as `text` (without its mark), one "\n" after each line: that is,
    // whether wx took in the whole of it. If not, the file is never saved.
    bool ReadWhole(std::string_view text)
    {
        std::string lines;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            lines.push_back(text[i] == '\r' ? '\n' : text[i]);
        }
        if (!lines.empty() && lines.back() != '\n')
            lines.push_back('\n');
        mWhole = Lines() == lines;
        return mWhole;
    }

    bool Flush(bool /*currentOnly*/ = false) override
    {
        if (!mChanged || !mWhole)
            return true;
        const std::string bytes = mMark + Lines();
        if (const int error = platform::WriteFileAtomically(mPath, bytes); error != 0) {
            DebugLog::Printf("The preferences file %s could not be saved: %s.\n", mPath.c_str(), std::strerror(error));
            return false;
        }
        mChanged = false;
        return true;
    }
    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
    {
        return Changed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
    }
    bool DeleteGroup(const wxString& key) override { return Changed(wxFileConfig::DeleteGroup(key)); }
    bool DeleteAll() override { return Changed(wxFileConfig::DeleteAll()); }
    bool RenameEntry(const wxString& from, const wxString& to) override
    {
        return Changed(wxFileConfig::RenameEntry(from, to));
    }
    bool RenameGroup(const wxString& from, const wxString& to) override
    {
        return Changed(wxFileConfig::RenameGroup(from, to));
    }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        return Changed(wxFileConfig::DoWriteString(key, value));
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        return Changed(wxFileConfig::DoWriteLong(key, value));
    }
#if wxUSE_BASE64
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override
    {
        return Changed(wxFileConfig::DoWriteBinary(key, value));
    }
#endif

private:
    bool Changed(bool done)
    {
        mChanged = mChanged || done;
        return done;
    }
    // The file's lines as wx holds them, in UTF-8.
    std::string Lines()
    {
        wxMemoryOutputStream text;
        Save(text, wxConvUTF8);
        std::string lines(text.GetLength(), '\0');
        text.CopyTo(lines.data(), lines.size());
        return lines;
    }

    std::string mPath;
    std::string mMark;
    bool mChanged = false;
    bool mWhole = false;
};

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

// A file with NUL bytes is no UTF-8 text. Saved in UTF-16 without a byte-order mark, as some editors do,
// text of Latin letters has a NUL in every other byte: the odd ones for little-endian, the even for big.
std::unique_ptr<wxMBConv> Utf16WithoutMark(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return nullptr;
    bool oddNul = false;
    bool evenNul = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            (i % 2 != 0 ? oddNul : evenNul) = true;
    }
    if (oddNul == evenNul)
        return nullptr;
    if (oddNul)
        return std::make_unique<wxMBConvUTF16LE>();
    return std::make_unique<wxMBConvUTF16BE>();
}

// Kinds of file wx reads but cannot write back whole: one in UTF-16 or UTF-32, which it writes in that
// encoding without the byte-order mark and then cannot read, so the settings would be lost from the next
// start on; one that is not strict UTF-8, where a sequence shaped like UTF-8 that names no character
// (past U+10FFFF, say) is taken in and then makes wx assert when it writes the file; and one holding NUL
// bytes (UTF-16 without its mark, say), which reads as UTF-8 but not as the text it is. Such a file is
// decoded here as best it can be (the second as Latin-1, the last as UTF-16 when it looks like it, else
// not at all), read from memory and left as it is. Null for a UTF-8 file, which is read and saved.
std::unique_ptr<wxFileConfig> OpenUnwritable(const std::string& bytes)
{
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
    else if (mark = 0; bytes.find('\0') != std::string::npos && !(conv = Utf16WithoutMark(bytes)))
        return InMemory();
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
    std::vector<uint8_t> raw;
    int error = CheckFile(path);
    if (error == 0)
        error = platform::ReadWholeRegularFile(path, kMaxFileBytes, &raw);
    if (error != 0 && error != ENOENT) {
        DebugLog::Printf("The preferences file %s is not read: %s.\n", path.c_str(),
                         error == EINVAL ? "not a regular file" : std::strerror(error));
        return InMemory();
    }
    platform::MakeDirs(platform::ConfigDir());
    const std::string bytes(raw.begin(), raw.end());
    const wxAssertHandler_t previous = wxSetAssertHandler(IgnoreParseAssertion);
    std::unique_ptr<wxFileConfig> config = OpenUnwritable(bytes);
    if (!config) {
        const size_t mark = bytes.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0 ? kUtf8Mark.size() : 0;
        auto saved = std::make_unique<SavedConfig>(path, kUtf8Mark.substr(0, mark));
        if (!saved->ReadWhole(std::string_view(bytes).substr(mark)))
            DebugLog::Printf("The preferences file %s was not read whole; it is not saved.\n", path.c_str());
        config = std::move(saved);
    }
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
