/*
 * Draws text from a grid of glyph cells and measures it with a table of widths filled at
 * construction. A character is checked against the grid, turned into a cell rectangle, and copied
 * or blended from there; the string methods repeat this and move x by each returned advance.
 * Widths are either the cell width or, for proportional fonts, found by scanning an image. The
 * alpha variant replaces the per-character drawing and scans its mask instead of the glyphs.
 */
#include "ZEL/Font.h"

#include "ZEL/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Widths are signed bytes.
constexpr int kMaxGlyphWidth = 127;

// Maps signed codes onto the 256-entry table: -1 becomes 255 and -128 becomes 128.
int CodeIndex(int code)
{
    return code & (kFontCodes - 1);
}

int8_t StoredWidth(int width)
{
    return int8_t(std::clamp(width, 0, kMaxGlyphWidth));
}

// Only the low byte of on and off counts, so callers shift the wanted channel down. With target
// 100, ink 0, off 200 and strength 0.5 the result is 50 + 100.39, cut to 150. The factor 256 over
// 255 can slightly exceed 255, hence the clamp.
float BlendChannel(uint8_t target, uint8_t ink, uint32_t on, uint32_t off, float strength)
{
    const float onValue = float(on & 0xFF);
    const float offValue = float(off & 0xFF);
    const float mixed =
        float(target) * (1.0f - strength) + (float(ink) * (onValue - offValue) + offValue * 256.0f) * (strength / 255.0f);
    return std::clamp(std::trunc(mixed), 0.0f, 255.0f);
}

} // namespace

Font::Font(Bitmap* glyphs, int firstChar, int cellWidth, int cellHeight, int columns, int rows, bool proportional)
    : mGlyphs(glyphs),
      mFirstChar(firstChar),
      mCellWidth(cellWidth),
      mCellHeight(cellHeight),
      mColumns(columns),
      mRows(rows),
      mProportional(proportional)
{
    // With no usable image the scan returns early and the widths keep their initial 0.
    if (proportional)
        Font::ScanGlyphWidths(glyphs);
    else
        std::fill(std::begin(mWidths), std::end(mWidths), StoredWidth(cellWidth));
}

void Font::ScanGlyphWidths(Bitmap* image)
{
    if (!image || !image->IsValid() || mColumns <= 0 || mRows <= 0 || mCellWidth <= 0 || mCellHeight <= 0)
        return;
    const uint8_t* bits = image->GetBits();
    const size_t stride = size_t(image->GetRowPixels()) * kBytesPerPixel;
    const int32_t imageWidth = image->GetWidth();
    const int32_t imageHeight = image->GetHeight();
    const int cells = mColumns * mRows;
    for (int g = 0; g < cells; ++g) {
        const int64_t cellLeft = int64_t(g % mColumns) * mCellWidth;
        const int64_t cellTop = int64_t(g / mColumns) * mCellHeight;
        // Only the part of the cell that lies on the image is looked at.
        const int64_t rowEnd = std::min<int64_t>(cellTop + mCellHeight, imageHeight);
        int width = 0;
        // Searches from the right edge for the first column with a nonzero byte in any channel.
        // Ink last seen in column 5 gives width 6; a blank cell stays 0.
        for (int column = mCellWidth - 1; column >= 0 && width == 0; --column) {
            const int64_t x = cellLeft + column;
            if (x >= imageWidth)
                continue;
            for (int64_t y = cellTop; y < rowEnd; ++y) {
                const uint8_t* pixel = bits + size_t(y) * stride + size_t(x) * kBytesPerPixel;
                if (pixel[0] | pixel[1] | pixel[2] | pixel[3]) {
                    width = column + 1;
                    break;
                }
            }
        }
        mWidths[CodeIndex(mFirstChar + g)] = StoredWidth(width);
    }
    // A blank cell would measure 0, so the space gets a width of its own. This must follow the
    // loop, which would otherwise overwrite it.
    mWidths[kSpaceChar] = StoredWidth(mCellWidth - 2);
    image->Unlock();
}

// The cast makes the result independent of whether plain char is signed. Codes from 128 up count
// as negative, so they are inside only if the first code is low enough.
bool Font::IsInside(char c) const
{
    const int64_t cell = int64_t(static_cast<signed char>(c)) - mFirstChar;
    return cell >= 0 && cell < int64_t(mColumns) * mRows;
}

int Font::GlyphWidth(char c) const
{
    return IsInside(c) ? mWidths[CodeIndex(static_cast<signed char>(c))] : 0;
}

// With first code 32, 16 columns and 8 by 12 cells, 'A' (65) is cell 33: column 1, row 2, so left
// is 8 and top 24.
bool Font::GlyphRect(char c, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom) const
{
    if (!IsInside(c))
        return false;
    const int cell = static_cast<signed char>(c) - mFirstChar;
    *left = (cell % mColumns) * mCellWidth;
    *right = *left + GlyphWidth(c);
    *top = (cell / mColumns) * mCellHeight;
    *bottom = *top + mCellHeight;
    return true;
}

int Font::DrawChar(Bitmap* target, int32_t x, int32_t y, char c)
{
    Rect source;
    if (!GlyphRect(c, &source.left, &source.right, &source.top, &source.bottom))
        return 0;
    if (mGlyphs)
        mGlyphs->CopyTo(target, x, y, &source);
    return GlyphWidth(c) + 1;
}

void Font::DrawString(Bitmap* target, int32_t x, int32_t y, const char* text)
{
    // DrawChar is virtual, so an AlphaFont blends here without its own string method. Characters
    // outside the font leave x unchanged.
    for (; *text; ++text)
        x += DrawChar(target, x, y, *text);
}

// The gap column after the last character is included, matching the distance DrawString moves.
int Font::GetStringWidth(const char* text)
{
    int width = 0;
    for (; *text; ++text)
        width += GetCharWidth(*text);
    return width;
}

int Font::GetCharWidth(char c)
{
    return IsInside(c) ? GlyphWidth(c) + 1 : 0;
}

int Font::DrawCharBlend(Bitmap* target, int32_t x, int32_t y, char c, uint32_t on, uint32_t off, float strength)
{
    Rect source;
    if (!GlyphRect(c, &source.left, &source.right, &source.top, &source.bottom))
        return 0;
    // Worked out before the drawing checks, so a glyph that is clipped away still moves the text
    // on.
    const int advance = GlyphWidth(c) + 1;
    if (!mGlyphs || !mGlyphs->IsValid() || !target || !target->IsValid() || std::isnan(strength))
        return advance;
    strength = std::clamp(strength, 0.0f, 1.0f);

    // The cell cut to the glyph image, then clipped against the target as a copy would be.
    int32_t l = std::max(source.left, 0);
    int32_t t = std::max(source.top, 0);
    int32_t r = std::min(source.right, mGlyphs->GetWidth());
    int32_t b = std::min(source.bottom, mGlyphs->GetHeight());
    // Columns cut off at the target's left edge are skipped in the glyph as well: x = -3 starts
    // three columns further in.
    if (x < 0) {
        l -= x;
        x = 0;
    }
    if (y < 0) {
        t -= y;
        y = 0;
    }
    if (r <= l || b <= t)
        return advance;
    r = std::min<int64_t>(r, int64_t(l) + (target->GetWidth() - int64_t(x)));
    b = std::min<int64_t>(b, int64_t(t) + (target->GetHeight() - int64_t(y)));
    if (r <= l || b <= t)
        return advance;

    const uint8_t* glyphs = mGlyphs->GetBits();
    uint8_t* to = target->GetBits();
    const size_t glyphStride = size_t(mGlyphs->GetRowPixels()) * kBytesPerPixel;
    const size_t targetStride = size_t(target->GetRowPixels()) * kBytesPerPixel;
    for (int32_t j = 0; j < b - t; ++j) {
        for (int32_t i = 0; i < r - l; ++i) {
            const uint8_t* g = glyphs + size_t(t + j) * glyphStride + size_t(l + i) * kBytesPerPixel;
            uint8_t* d = to + size_t(y + j) * targetStride + size_t(x + i) * kBytesPerPixel;
            const uint8_t red = uint8_t(BlendChannel(d[kRedByte], g[kRedByte], on >> 16, off >> 16, strength));
            const uint8_t green = uint8_t(BlendChannel(d[kGreenByte], g[kGreenByte], on >> 8, off >> 8, strength));
            const uint8_t blue = uint8_t(BlendChannel(d[kBlueByte], g[kBlueByte], on, off, strength));
            d[kAlphaByte] = 0;
            d[kRedByte] = red;
            d[kGreenByte] = green;
            d[kBlueByte] = blue;
        }
    }
    mGlyphs->Unlock();
    target->Unlock();
    return advance;
}

void Font::DrawStringBlend(Bitmap* target, int32_t x, int32_t y, const char* text, uint32_t on, uint32_t off,
                           float strength)
{
    // NaN fails every comparison, so it is refused here rather than reaching the integer conversion.
    if (!(strength >= 0.0f))
        return;
    strength = std::min(strength, 1.0f);
    for (; *text; ++text)
        x += DrawCharBlend(target, x, y, *text, on, off, strength);
}

// The base is told the font is not proportional so that it does not scan the glyph image. The
// widths are then cleared, since a scan that returns early would otherwise leave the cell width in
// the table.
AlphaFont::AlphaFont(Bitmap* glyphs, Bitmap* mask, int firstChar, int cellWidth, int cellHeight, int columns,
                     int rows, bool proportional)
    : Font(glyphs, firstChar, cellWidth, cellHeight, columns, rows, false), mMask(mask)
{
    mProportional = proportional;
    if (proportional) {
        std::fill(std::begin(mWidths), std::end(mWidths), int8_t(0));
        ScanGlyphWidths(mask);
    }
}

// Without target, glyphs or mask the advance is 0, whereas the base still advances without glyphs.
// BlendTo draws nothing if the mask's size differs from the glyph image's, yet the advance is
// returned.
int AlphaFont::DrawChar(Bitmap* target, int32_t x, int32_t y, char c)
{
    if (!target || !mGlyphs || !mMask)
        return 0;
    Rect source;
    if (!GlyphRect(c, &source.left, &source.right, &source.top, &source.bottom))
        return 0;
    mGlyphs->BlendTo(target, mMask, x, y, &source, true);
    return GlyphWidth(c) + 1;
}
