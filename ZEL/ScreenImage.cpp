#include "ZEL/ScreenImage.h"

#include "ZEL/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// The row loop runs once per pixel of every redraw; on x86-64 it also comes built for AVX2, picked when
// the program loads, where the same loop runs about twice as fast.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CORVANE_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_ROW_LOOP
#endif

// One pixel, bytes A, R, G, B in memory, to 0x00RRGGBB. Shifts and masks of a whole word, which vector code
// does in a few instructions on any x86-64, where a byte swap would not.
inline uint32_t ScreenWord(const uint8_t* pixel)
{
    uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        return (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u);
    else
        return word & 0x00FFFFFFu;
}

// Converts `count` pixels into `words`; true when any of them differs from `shown`. No early exit, so the
// loop stays vector code.
CORVANE_ROW_LOOP bool ConvertAndCompare(const uint8_t* argb, uint32_t* words, const uint32_t* shown, int32_t count)
{
    uint32_t differences = 0;
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t word = ScreenWord(argb + static_cast<size_t>(x) * kBytesPerPixel);
        words[x] = word;
        differences |= word ^ shown[x];
    }
    return differences != 0;
}

} // namespace

void ScreenImage::FreeWords::operator()(uint32_t* words) const
{
    std::free(words);
}

void ScreenImage::Resize(int32_t width, int32_t height)
{
    mWords.reset();
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    if (mWidth > 0 && mHeight > 0)
        mWords.reset(static_cast<uint32_t*>(
            std::calloc(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), sizeof(uint32_t))));
    if (!mWords)
        mWidth = mHeight = 0;
    mRow.assign(static_cast<size_t>(mWidth), 0);
}

uint32_t ScreenImage::GetWord(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return mWords[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void ScreenImage::Update(const Bitmap& surface, const Rect& area, std::vector<Rect>* changed)
{
    const uint8_t* bits = surface.Bits();
    if (!bits)
        return;
    const int32_t left = std::max(area.left, 0);
    const int32_t top = std::max(area.top, 0);
    const int32_t right = std::min({area.right, mWidth, surface.GetWidth()});
    const int32_t bottom = std::min({area.bottom, mHeight, surface.GetHeight()});
    if (right <= left || bottom <= top)
        return;
    const int32_t count = right - left;
    const size_t rowBytes = static_cast<size_t>(surface.GetRowPixels()) * kBytesPerPixel;
    uint32_t* fresh = mRow.data();
    bool inRun = false;
    Rect run;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* pixels = bits + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(left) * kBytesPerPixel;
        uint32_t* shown = mWords.get() + static_cast<size_t>(y) * static_cast<size_t>(mWidth) + left;
        if (!ConvertAndCompare(pixels, fresh, shown, count)) {
            if (inRun && changed)
                changed->push_back(run);
            inRun = false;
            continue;
        }
        int32_t first = 0;
        while (fresh[first] == shown[first])
            ++first;
        int32_t last = count - 1;
        while (fresh[last] == shown[last])
            --last;
        std::memcpy(shown + first, fresh + first, static_cast<size_t>(last - first + 1) * sizeof(uint32_t));
        if (!inRun) {
            run = Rect{left + first, left + last + 1, y, y + 1};
            inRun = true;
        } else {
            run.left = std::min(run.left, left + first);
            run.right = std::max(run.right, left + last + 1);
            run.bottom = y + 1;
        }
    }
    if (inRun && changed)
        changed->push_back(run);
}
