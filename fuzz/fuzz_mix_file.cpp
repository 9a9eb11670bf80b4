// Mix files come from outside: the reader must take any bytes, and what it accepts must survive a rewrite.
#include "app/MixFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Reads the input as a mix file and, when that yields values, builds a new file from them and
// reads it back, aborting unless the same values return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint32_t kId = 102;
    constexpr uint32_t kVersion = 1;
    constexpr size_t kMaxValues = 181;
    std::vector<float> values;
    const std::span<const uint8_t> bytes(data, size);
    const MixFile::ReadResult result = MixFile::Read(bytes, size, kId, kVersion, kMaxValues, &values);
    if (result != MixFile::ReadResult::kValues) {
        // A refused read must leave the output vector empty.
        if (!values.empty())
            std::abort();
        return 0;
    }
    if (values.size() > kMaxValues)
        std::abort();
    const std::vector<uint8_t> rebuilt = MixFile::Build(kId, kVersion, values);
    std::vector<float> again;
    // The floats are compared as bytes because a NaN never equals itself; the size test comes
    // first to keep memcmp within both vectors.
    if (MixFile::Read(rebuilt, rebuilt.size(), kId, kVersion, kMaxValues, &again) != MixFile::ReadResult::kValues ||
        again.size() != values.size() ||
        (!values.empty() && std::memcmp(again.data(), values.data(), values.size() * sizeof(float)) != 0))
        std::abort();
    return 0;
}
