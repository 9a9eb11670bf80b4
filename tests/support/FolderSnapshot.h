// What a folder holds, all the way down, to show that a test's code created or changed nothing in it.
#pragma once
#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <sys/stat.h>

// Calls `visit(path, name)` for each entry below `folder`, all the way down, links never followed; `name`
// is the entry's path relative to `folder`. Nothing when `folder` cannot be read.
template <typename Visit>
void ForEachEntryBelow(const std::string& folder, Visit visit)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        visit(it->path(), it->path().lexically_relative(folder).string());
}

// Each entry's path below `folder`, and what it is: a file with its bytes, a link with what it says (never
// followed), a folder, a FIFO or something else. Empty when `folder` cannot be read.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    ForEachEntryBelow(folder, [&entries](const fs::path& path, const std::string& name) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (fs::is_symlink(status))
            entries[name] = "link to " + fs::read_symlink(path, ec).string();
        else if (fs::is_regular_file(status))
            entries[name] = "file holding " + ReadAll(path.string());
        else if (fs::is_directory(status))
            entries[name] = "folder";
        else if (fs::is_fifo(status))
            entries[name] = "FIFO";
        else
            entries[name] = "other";
    });
    return entries;
}

// Each entry in `folder`, itself as ".", with all that a change to it would show: its kind, mode, owner,
// size and modification time, and a link's text or a file's bytes. Links are not followed.
inline std::map<std::string, std::string> FolderListing(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    auto note = [&entries](const fs::path& path, const std::string& name) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return;
        char what[160];
        std::snprintf(what, sizeof what, "mode %06o owner %u:%u size %lld modified %lld.%09ld",
                      static_cast<unsigned>(info.st_mode), static_cast<unsigned>(info.st_uid),
                      static_cast<unsigned>(info.st_gid), static_cast<long long>(info.st_size),
                      static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
        std::string entry = what;
        std::error_code ec;
        if (S_ISLNK(info.st_mode))
            entry += " leading to " + fs::read_symlink(path, ec).string();
        else if (S_ISREG(info.st_mode))
            entry += " holding " + ReadAll(path.string());
        entries[name] = entry;
    };
    note(folder, ".");
    ForEachEntryBelow(folder, note);
    return entries;
}
