#include "unit/DebugLog.h"

#include "model/CLocale.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

namespace DebugLog {

namespace {

constexpr const char* kLogFileName = "CorvaneDeckLog.txt";

std::atomic<int> g_Mode{kStandardError};
std::mutex g_PathMutex;
std::string g_Path;   // empty: the default in the state folder

void Write(const char* text, size_t length)
{
    switch (g_Mode.load()) {
    case kStandardError:
        std::fwrite(text, 1, length, stderr);
        break;
    case kFile: {
        // Opened and closed per text so each line is on disk at once and the file may be moved away.
        const std::string path = LogFilePath();
        if (path.empty())
            return;
        // Only a regular file, opened without blocking: a FIFO or a device at the path must not hold the
        // program, which writes here before any window is up.
        if (platform::AppendToRegularFile(path, text, length) == ENOENT) {
            platform::MakeDirs(std::filesystem::path(path).parent_path().string());
            platform::AppendToRegularFile(path, text, length);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void SetMode(int mode)
{
    g_Mode = mode;
}

int GetMode()
{
    return g_Mode.load();
}

void Printf(const char* format, ...)
{
    if (g_Mode.load() != kStandardError && g_Mode.load() != kFile)
        return;
    // Numbers in log lines never follow the process locale (GTK may set one with a decimal comma).
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = CLocale::FormatV(nullptr, 0, format, copy);
    va_end(copy);
    const size_t length = needed > 0 ? static_cast<size_t>(needed) : 0;
    std::vector<char> text(length + 1, '\0');
    if (length > 0)
        CLocale::FormatV(text.data(), text.size(), format, args);
    va_end(args);
    // An empty text is still a call: in file mode it opens and closes the file like any other.
    Write(text.data(), length);
}

void Print(const char* text)
{
    if (text)
        Write(text, std::char_traits<char>::length(text));
}

void Trace(const char*, ...) {}
void TraceValue(const CoeffValue*) {}
void TraceRequest(const CoeffValue*) {}

std::string LogFilePath()
{
    std::lock_guard<std::mutex> lock(g_PathMutex);
    return g_Path.empty() ? platform::StatePath(kLogFileName) : g_Path;
}

void SetLogFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_PathMutex);
    g_Path = path;
}

} // namespace DebugLog
