// A 32-bit image: pixels of four bytes A, R, G, B in memory order, rows top down, a row stride of its own.
#pragma once

#include "ZEL/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sizes at or above this are refused; window coordinates are 16-bit.
constexpr int32_t kMaxBitmapSize = 32768;
constexpr int kBytesPerPixel = 4;
constexpr int kAlphaByte = 0;
constexpr int kRedByte = 1;
constexpr int kGreenByte = 2;
constexpr int kBlueByte = 3;

class Bitmap {
public:
    // Without pixels, 0 by 0.
    Bitmap() = default;
    // With pixels of undefined content (zero here); 0 by 0 without pixels when the size is refused.
    Bitmap(int32_t width, int32_t height);
    // Decodes a BMP file of `length` bytes; 0 by 0 without pixels when it does not decode.
    Bitmap(const uint8_t* image, size_t length);
    virtual ~Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // First byte of the first pixel; null without pixels. Row j starts GetRowPixels() * j pixels further.
    virtual uint8_t* GetBits();
    virtual void Unlock() {}
    // Pixel places per row, at least the width; 0 without pixels.
    virtual int32_t GetRowPixels() const;
    virtual bool IsValid() const;
    // Makes the pixels for the size already recorded; a refused size leaves the bitmap 0 by 0.
    virtual void Create(int32_t width, int32_t height);
    // Decodes only into a bitmap without pixels. Depths 1, 2, 4, 8 and 24, no compression, the 12- and
    // 40-byte headers; anything else, or a file shorter than its header claims, leaves it without pixels.
    virtual void LoadBMP(const uint8_t* image, size_t length);
    // Copies `source` (null: the whole image) so its top left lands at (x, y), clipped to both bitmaps.
    virtual void CopyTo(Bitmap* target, int32_t x, int32_t y, const Rect* source);
    // out = min(255, (s * m + k * d) / 256) per colour channel, k = 255 - m (alpha) or 255 (additive);
    // the mask is read at the source's coordinates and must have the source's size; A becomes 0.
    virtual void BlendTo(Bitmap* target, Bitmap* mask, int32_t x, int32_t y, const Rect* source, bool alpha);
    virtual int32_t GetWidth() const { return mWidth; }
    virtual int32_t GetHeight() const { return mHeight; }
    // Every byte of every row, padding places included.
    virtual void Fill(int value);
    // value is 0xAARRGGBB; outside the image it is ignored.
    virtual void SetPixel(int32_t x, int32_t y, uint32_t value);

    // 0xAARRGGBB of a pixel; 0 outside the image.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    const uint8_t* Bits() const { return mPixels.empty() ? nullptr : mPixels.data(); }
    const Rect& Bounds() const { return mBounds; }

private:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    Rect mBounds;
    int32_t mRowPixels = 0;
    std::vector<uint8_t> mPixels;
};
