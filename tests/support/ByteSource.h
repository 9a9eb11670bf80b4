// The fuzzer's input handed out a piece at a time, for targets that build several things from one input.
// Header-only so each target stays one source file.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzing {

// Hands out the input a piece at a time; once it runs out every read gives 0.
class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool Empty() const { return mAt >= mSize; }
    uint8_t Byte() { return Empty() ? 0 : mData[mAt++]; }
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word = word << 8 | Byte();
        return word;
    }
    // Copies up to `max` bytes; returns how many there were.
    size_t Take(uint8_t* out, size_t max)
    {
        const size_t n = std::min(max, mSize - std::min(mAt, mSize));
        if (n > 0)
            std::memcpy(out, mData + mAt, n);
        mAt += n;
        return n;
    }
    // A text of 0 to `max` bytes, any bytes at all.
    std::string Text(size_t max)
    {
        std::string text(Byte() % (max + 1), '\0');
        text.resize(Take(reinterpret_cast<uint8_t*>(text.data()), text.size()));
        return text;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

} // namespace fuzzing
