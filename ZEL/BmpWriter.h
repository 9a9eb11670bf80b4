// Writes bitmaps as BMP files that the decoder reads back: 40-byte header, rows bottom up.
#pragma once

#include <cstdint>
#include <vector>

class Bitmap;

// 24 bits per pixel, no palette. Empty for a bitmap without pixels.
std::vector<uint8_t> EncodeBmp24(const Bitmap& bitmap);
// 8 bits per pixel with a 256-entry grey palette, for masks: each pixel's level is the mean of R, G and B.
// Empty for a bitmap without pixels.
std::vector<uint8_t> EncodeBmpGrey8(const Bitmap& bitmap);
