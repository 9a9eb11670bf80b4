/*
 * Turns the glyph table into a colour sheet and a matching mask, and sets text from the same
 * glyphs on a cairo surface. Both sheets come from one routine, so ink and mask line up pixel for
 * pixel. Measuring and drawing use the same advance rule, so a measured width equals what drawing
 * returns.
 */
#include "tools/skin/PixelFont.h"

#include "tools/skin/Draw.h"
#include "tools/skin/PixelFontGlyphs.h"

#include <cstring>

namespace skin {
namespace {

constexpr int kSpaceWidth = kFontCell - 2; // what the views give the space, whatever its cell holds

const PixelGlyph* Find(char c)
{
    for (const PixelGlyph& g : PixelFontGlyphs())
        if (g.code == c)
            return &g;
    return nullptr;
}

// Counts up to the last inked column, so blank columns on the right add nothing; a glyph without
// ink gives 0.
int InkWidth(const PixelGlyph& g)
{
    int width = 0;
    for (const char* row : g.rows)
        for (int x = 0; row[x] != 0; ++x)
            if (row[x] == '#' && x + 1 > width)
                width = x + 1;
    return width;
}

// Calls ink(x, y) for every ink pixel of the glyph.
template <typename F>
void ForEachInk(const PixelGlyph& g, F ink)
{
    for (int y = 0; y < kFontCell; ++y)
        for (int x = 0; g.rows[y][x] != 0 && x < kFontCell; ++x)
            if (g.rows[y][x] == '#')
                ink(x, y);
}

SkinImage Sheet(SkinImage::Kind kind, uint32_t inkPixel)
{
    SkinImage out(kFontCell * kFontColumns, kFontCell * kFontRows, kind);
    for (const PixelGlyph& g : PixelFontGlyphs())
    {
        // The tilde, 126, is cell 94: column 14 of row 4, with its corner at (98, 28).
        const int cell = static_cast<unsigned char>(g.code) - kFontFirstChar;
        const int left = cell % kFontColumns * kFontCell;
        const int top = cell / kFontColumns * kFontCell;
        ForEachInk(g, [&](int x, int y) { out.SetPixel(left + x, top + y, inkPixel); });
    }
    return out;
}

uint32_t Pack(Rgb c)
{
    // Adding 0.5 rounds to nearest, so a channel that went through division by 255 gets its byte
    // back.
    auto ch = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

} // namespace

SkinImage FontSheet(Rgb ink)
{
    return Sheet(SkinImage::Kind::Colour, Pack(ink));
}

SkinImage FontSheetMask()
{
    return Sheet(SkinImage::Kind::Mask, 0xFFFFFFu);
}

// Characters without a glyph add nothing. Each other one adds a pixel of gap, the last included,
// so a lone space measures 6.
int PixelTextWidth(std::string_view text)
{
    int width = 0;
    for (char c : text)
    {
        const PixelGlyph* g = Find(c);
        if (g)
            width += (c == ' ' ? kSpaceWidth : InkWidth(*g)) + 1;
    }
    return width;
}

int DrawPixelText(cairo_t* cr, int x, int y, std::string_view text, Rgb ink, double alpha)
{
    SetColour(cr, ink, alpha);
    int at = x;
    for (char c : text)
    {
        const PixelGlyph* g = Find(c);
        if (!g)
            continue;
        // Pixels gather as unit squares in one path, which the single fill after the loop paints.
        ForEachInk(*g, [&](int gx, int gy) { cairo_rectangle(cr, at + gx, y + gy, 1, 1); });
        at += (c == ' ' ? kSpaceWidth : InkWidth(*g)) + 1;
    }
    cairo_fill(cr);
    return at - x;
}

} // namespace skin
