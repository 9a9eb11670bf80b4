/*
 * Serialises a bitmap into a BMP byte vector, either as 24-bit colour or as 8-bit grey. Both
 * encoders compute the padded row size, let Headers write everything up to the palette, then
 * append rows from the last to the first, each filled up by PadRow. The bytes are only ever
 * appended, so the order of the calls is the file layout.
 */
#include "ZEL/BmpWriter.h"

#include "ZEL/Bitmap.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kGreyLevels = 256;
constexpr uint32_t kPaletteEntryBytes = 4;
// 72 dots per inch.
constexpr uint32_t kPixelsPerMetre = 2835;

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// rowBytes must be the padded size, as the file size depends on it: a 5 by 2 image at 24 bits has
// 16-byte rows and comes to 54 + 32 = 86 bytes. The height is written positive, which declares
// bottom-up rows.
std::vector<uint8_t> Headers(const Bitmap& bitmap, uint16_t bits, uint32_t paletteEntries, uint32_t rowBytes)
{
    const uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + paletteEntries * kPaletteEntryBytes;
    const uint32_t imageBytes = rowBytes * uint32_t(bitmap.GetHeight());
    std::vector<uint8_t> out;
    out.reserve(pixelOffset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + imageBytes);
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, kInfoHeaderBytes);
    Put32(out, uint32_t(bitmap.GetWidth()));
    Put32(out, uint32_t(bitmap.GetHeight()));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, paletteEntries);
    Put32(out, 0);
    return out;
}

// Appends zero bytes; written must not exceed rowBytes, or the unsigned difference would wrap.
void PadRow(std::vector<uint8_t>& out, uint32_t written, uint32_t rowBytes)
{
    out.resize(out.size() + (rowBytes - written));
}

} // namespace

std::vector<uint8_t> EncodeBmp24(const Bitmap& bitmap)
{
    if (!bitmap.IsValid())
        return {};
    const uint32_t width = uint32_t(bitmap.GetWidth());
    const uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = Headers(bitmap, 24, 0, rowBytes);
    for (int32_t y = bitmap.GetHeight() - 1; y >= 0; --y) {
        for (int32_t x = 0; x < int32_t(width); ++x) {
            const uint32_t pixel = bitmap.GetPixel(x, y);
            // The low byte of the pixel value is blue, so this yields the blue, green, red order
            // BMP expects.
            out.push_back(uint8_t(pixel));
            out.push_back(uint8_t(pixel >> 8));
            out.push_back(uint8_t(pixel >> 16));
        }
        PadRow(out, width * 3, rowBytes);
    }
    return out;
}

std::vector<uint8_t> EncodeBmpGrey8(const Bitmap& bitmap)
{
    if (!bitmap.IsValid())
        return {};
    const uint32_t width = uint32_t(bitmap.GetWidth());
    const uint32_t rowBytes = (width + 3) / 4 * 4;
    std::vector<uint8_t> out = Headers(bitmap, 8, kGreyLevels, rowBytes);
    // Entry n is grey level n, so a pixel byte is its own brightness.
    for (uint32_t level = 0; level < kGreyLevels; ++level) {
        out.push_back(uint8_t(level));
        out.push_back(uint8_t(level));
        out.push_back(uint8_t(level));
        out.push_back(0);
    }
    for (int32_t y = bitmap.GetHeight() - 1; y >= 0; --y) {
        for (int32_t x = 0; x < int32_t(width); ++x) {
            const uint32_t pixel = bitmap.GetPixel(x, y);
            const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
            // Adding 1 rounds to the nearest level: a sum of 5 gives 2, a sum of 4 gives 1, and
            // 765 gives 255.
            out.push_back(uint8_t((sum + 1) / 3));
        }
        PadRow(out, width, rowBytes);
    }
    return out;
}
