// Replaces a file only once its new content is wholly on disk: a temporary file in the same folder,
// every write and the close checked, then a rename over the old one. Until Commit succeeds the old file
// stays as it was, and a file that is never committed leaves nothing behind.
#pragma once
#include <cstdint>
#include <span>
#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();   // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside `path`; false when that fails.
    bool Create(const std::string& path);
    // Writes `bytes`, flushes them to disk, closes and renames over the target; false on any failure.
    bool Commit(std::span<const uint8_t> bytes);

private:
    void Discard();

    std::string mPath;
    std::string mTempPath;
    int mFd = -1;
};

