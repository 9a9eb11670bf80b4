/*
 * Collects formatted lines in memory under one mutex, so one thread can append while another reads
 * or saves. Both save calls work on a joined copy made by Text, whose lock is released before the
 * file is written, so a slow disk does not hold up logging.
 */
#include "updater/CLog.h"

#include "platform/AtomicFile.h"

#include <cstdarg>
#include <cstdio>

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
    // vsnprintf returns the uncut length: for 300 characters, 259 are kept. No newline is added.
    const size_t kept = static_cast<size_t>(length) < kMaxLineLength ? static_cast<size_t>(length)
                                                                      : kMaxLineLength;
    std::lock_guard lock(mMutex);
    mLines.emplace_back(line, kept);
}

std::string CLog::Text() const
{
    std::string text;
    std::lock_guard lock(mMutex);
    for (const std::string& line : mLines)
        text += line;
    return text;
}

bool CLog::SaveToFile(const char* path) const
{
    return path && platform::WriteFileAtomically(path, Text()) == 0;
}

int CLog::SaveToNewFile(const std::string& path, std::string* savedTo) const
{
    return platform::WriteNewFile(path, Text(), savedTo);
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
