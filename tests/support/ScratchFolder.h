// A folder of this process's own under the system's temporary folder, made once and removed when the
// process ends, and whole-file reads and writes, for targets whose code under test works on files.
#pragma once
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
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/corvane-fuzz-" + name + "-" + std::to_string(::getpid());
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
