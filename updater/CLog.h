// The updater's in-memory log of the boot-loader protocol, saved to a file on request.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class CLog {
public:
    // A line holds at most this many bytes; a longer formatted text is cut there.
    static constexpr size_t kMaxLineLength = 259;

    // The process's log: lines from the download's worker thread and from the main thread.
    static CLog log;

    ~CLog();

    // Formats one line printf-style and appends it. Thread-safe.
    void LogMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes every line, byte for byte and in order, replacing `path` only once all is written.
    // False when the file cannot be written; the lines stay in memory either way.
    bool SaveToFile(const char* path) const;
    // As SaveToFile, but never over anything nor through a link (platform::WriteNewFile): at `path`, or
    // when that is taken at `path` with "-2", "-3" and so on after it. `savedTo` gets the name. 0 or the
    // errno value of why the file is not there.
    int SaveToNewFile(const std::string& path, std::string* savedTo) const;
    void Clear();

    std::vector<std::string> Lines() const;
    size_t LineCount() const;

private:
    std::string Text() const;

    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};
