#include "updater/CLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

CLog CLog::log;

CLog::~CLog()
{
    Clear();
}

void CLog::LogMessage(const char* format, ...)
{
    char line[kMaxLineLength + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0)
        return;
    const size_t kept = static_cast<size_t>(length) < kMaxLineLength ? static_cast<size_t>(length)
                                                                      : kMaxLineLength;
    std::lock_guard lock(mMutex);
    mLines.emplace_back(line, kept);
}

bool CLog::SaveToFile(const char* path) const
{
    if (!path)
        return false;
    // Written beside the target and renamed over it, so a failed save never leaves half a log.
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    bool ok = true;
    {
        std::lock_guard lock(mMutex);
        for (const std::string& line : mLines) {
            if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
                ok = false;
                break;
            }
        }
    }
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

void CLog::Clear()
{
    std::lock_guard lock(mMutex);
    mLines.clear();
}

std::vector<std::string> CLog::Lines() const
{
    std::lock_guard lock(mMutex);
    return mLines;
}

size_t CLog::LineCount() const
{
    std::lock_guard lock(mMutex);
    return mLines.size();
}
