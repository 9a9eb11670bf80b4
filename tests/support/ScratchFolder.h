// A folder of this process's own under the system's temporary folder, made once and removed when the
// process ends, and whole-file reads and writes, for targets whose code under test works on files.
#pragma once
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace fuzzing {

// `name` tells the targets' folders apart; the process id tells runs of one target apart.
inline const std::string& ScratchFolder(const char* name)
{
    static const std::string path = [name] {
        // Absolute: the programs' path code rightly ignores a relative XDG folder and falls back on the
        // user's own, so a relative TMPDIR must not make a relative scratch folder.
        const std::string made = std::filesystem::absolute(std::filesystem::temp_directory_path()).string() +
                                 "/corvane-fuzz-" + name + "-" + std::to_string(::getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    static const bool removal = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
        return true;
    }();
    (void)removal;
    return path;
}

// Whether `path` names `folder` or something below it; both absolute.
inline bool LiesInside(const std::string& path, const std::string& folder)
{
    const std::filesystem::path inner = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path outer = std::filesystem::path(folder).lexically_normal();
    if (!inner.is_absolute() || !outer.is_absolute())
        return false;
    // A trailing separator of the folder's counts as no component.
    auto end = outer.end();
    if (!outer.empty() && outer.filename().empty())
        --end;
    return std::mismatch(outer.begin(), end, inner.begin(), inner.end()).first == end;
}

// Points XDG_CONFIG_HOME and XDG_STATE_HOME at `folder`, which the target owns, and stops the process
// unless the programs' own path code then puts their settings and state inside it: no input may touch
// the user's files. Call before the first write.
inline void KeepXdgFoldersIn(const std::string& folder)
{
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    if (!LiesInside(platform::ConfigDir(), folder) || !LiesInside(platform::StateDir(), folder)) {
        std::fprintf(stderr, "the programs' files would not go to %s\n", folder.c_str());
        __builtin_trap();
    }
}

// Replaces the file's content; a file that cannot be made is left alone (the code under test then sees
// it missing, which is one more case).
inline void WriteWholeFile(const std::string& path, std::string_view bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The file's content; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

} // namespace fuzzing
