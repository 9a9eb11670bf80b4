// Runs a fuzz target over every file of its corpus folders, so the sanitizer build replays them without clang.
// The target gets a temporary folder of its own (TMPDIR), which must be empty once its exit handlers have
// run: a target that leaves files behind would fill the machine's over a long fuzzing run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string& PrivateTemp()
{
    static std::string path;
    return path;
}

// Registered before any input runs, so it runs after every handler the target registers.
void CheckNothingLeft()
{
    std::error_code ec;
    bool left = false;
    for (const auto& entry : std::filesystem::directory_iterator(PrivateTemp(), ec)) {
        std::fprintf(stderr, "left behind in the temporary folder: %s\n", entry.path().filename().c_str());
        left = true;
    }
    std::filesystem::remove_all(PrivateTemp(), ec);
    if (left) {
        std::fflush(nullptr);
        _exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/corvane-replay-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    PrivateTemp() = pattern;
    setenv("TMPDIR", pattern.c_str(), 1);
    std::atexit(CheckNothingLeft);

    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++count;
        }
        if (ec) {
            std::fprintf(stderr, "cannot read corpus %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
