#include "ZEL/ScreenImage.h"

#include "ZEL/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kColourBits = 0x00FFFFFF;

} // namespace

void ScreenImage::Resize(int32_t width, int32_t height)
{
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    if (mWidth == 0 || mHeight == 0)
        mWidth = mHeight = 0;
    mWords.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0);
    mRow.assign(static_cast<size_t>(mWidth), 0);
}

uint32_t ScreenImage::GetWord(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return mWords[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void ScreenImage::ConvertRow(const uint8_t* argb, uint32_t* words, int32_t count)
{
    // Whole words and a plain loop, which the compiler turns into vector code: the pixels arrive A, R, G, B
    // in memory, that is 0xAARRGGBB read big-endian.
    for (int32_t x = 0; x < count; ++x) {
        uint32_t word;
        std::memcpy(&word, argb + static_cast<size_t>(x) * 4, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        words[x] = word & kColourBits;
    }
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
        ConvertRow(bits + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(left) * kBytesPerPixel, fresh,
                   count);
        uint32_t* shown = mWords.data() + static_cast<size_t>(y) * static_cast<size_t>(mWidth) + left;
        if (std::memcmp(fresh, shown, static_cast<size_t>(count) * sizeof(uint32_t)) == 0) {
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
