// What a folder holds, all the way down, to show that a test's code created or changed nothing in it.
#pragma once
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

// Each entry's path below `folder`, and what it is: a file with its bytes, a link with what it says (never
// followed), a folder, a FIFO or something else. Empty when `folder` cannot be read.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.lexically_relative(folder).string();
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
    }
    return entries;
}
