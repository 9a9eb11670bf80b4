/*
 * Creates images with zeroed pixels and copies blocks between them.
 */
#include "tools/skin/SkinImage.h"

SkinImage::SkinImage(int width, int height, Kind kind)
    : mWidth(width), mHeight(height), mKind(kind), mPixels(static_cast<size_t>(width) * height, 0u)
{
}

void SkinImage::Paste(const SkinImage& from, int x, int y)
{
    for (int j = 0; j < from.Height(); ++j)
        for (int i = 0; i < from.Width(); ++i)
            if (x + i >= 0 && x + i < mWidth && y + j >= 0 && y + j < mHeight)
                SetPixel(x + i, y + j, from.Pixel(i, j));
}

// Pastes at a negative offset, so the wanted corner lands at (0, 0). Parts beyond the source stay
// zero.
SkinImage SkinImage::Crop(int left, int top, int width, int height) const
{
    SkinImage out(width, height, mKind);
    out.Paste(*this, -left, -top);
    return out;
}
