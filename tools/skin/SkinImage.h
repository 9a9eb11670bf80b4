// An RGB image or a grey mask as the skin generator hands it to the archive writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SkinImage
{
public:
    enum class Kind { Colour, Mask };

    SkinImage() = default;
    SkinImage(int width, int height, Kind kind);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Kind GetKind() const { return mKind; }
    bool IsMask() const { return mKind == Kind::Mask; }

    // Pixels are 0x00RRGGBB; a mask keeps its weight in all three channels.
    uint32_t Pixel(int x, int y) const { return mPixels[static_cast<std::size_t>(y) * mWidth + x]; }
    void SetPixel(int x, int y, uint32_t rgb) { mPixels[static_cast<std::size_t>(y) * mWidth + x] = rgb & 0xFFFFFFu; }
    void SetGrey(int x, int y, uint8_t v) { SetPixel(x, y, 0x010101u * v); }
    uint8_t Grey(int x, int y) const { return static_cast<uint8_t>(Pixel(x, y) >> 8); }

    // Copies a block of another image to (x, y); parts outside this image are dropped.
    void Paste(const SkinImage& from, int x, int y);
    SkinImage Crop(int left, int top, int width, int height) const;

    bool operator==(const SkinImage&) const = default;

private:
    int mWidth = 0;
    int mHeight = 0;
    Kind mKind = Kind::Colour;
    std::vector<uint32_t> mPixels;
};
