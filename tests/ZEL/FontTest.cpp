/*
 * Checks how bitmap fonts measure and draw glyphs, on sheets painted in memory so that expected
 * widths and pixels can be worked out by hand. A test inks columns of a GlyphSheet, builds a Font
 * or AlphaFont on the sheet's image, then compares the widths, the advances returned by the draw
 * calls and the pixels left in a target bitmap. The sheet is inked before the font is built and
 * stays alive while the font draws, since the font receives only the image's address.
 */
#include "ZEL/Bitmap.h"
#include "ZEL/Font.h"
#include "ZelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int kCell = 7;
constexpr int kColumns = 20;
constexpr int kRows = 5;

// A 20 x 5 grid of 7 x 7 cells from character 32, ink (white) only where Ink() puts it.
class GlyphSheet {
public:
    Bitmap image{kColumns * kCell, kRows * kCell};

    // Inks column `column` of the cell of `c`, every row of it, with `value` in R, G and B.
    void Ink(char c, int column, uint8_t value = 255)
    {
        // Cells run left to right, then down: 'i' is 105 - 32 = 73, so column 73 % 20 = 13 and row
        // 73 / 20 = 3.
        const int cell = c - 32;
        for (int y = 0; y < kCell; ++y)
            image.SetPixel((cell % kColumns) * kCell + column, (cell / kColumns) * kCell + y,
                           (uint32_t(value) << 16) | (uint32_t(value) << 8) | value);
    }
};

TEST(Font, ProportionalWidthsAreMeasuredOnTheImage)
{
    GlyphSheet sheet;
    // Columns 2 and 3 give a width of 4, not 2: the width runs from the cell's left edge to the
    // last inked column, so blank columns on the left count.
    sheet.Ink('i', 2);
    sheet.Ink('i', 3);
    sheet.Ink('A', 0);
    sheet.Ink('A', 5);
    sheet.Ink(' ', 6);
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, true);
    EXPECT_EQ(font.GlyphWidth('i'), 4);
    EXPECT_EQ(font.GetCharWidth('i'), 5);
    EXPECT_EQ(font.GlyphWidth('A'), 6);
    EXPECT_EQ(font.GetCharWidth('B'), 1) << "an empty cell has width 0";
    EXPECT_EQ(font.GlyphWidth(' '), 5) << "the space is the cell width less 2, whatever its cell holds";
    EXPECT_EQ(font.GetCharWidth(' '), 6);
    EXPECT_EQ(font.GetStringWidth("AB"), font.GetCharWidth('A') + font.GetCharWidth('B'));
    // 'A' brings 6 + 1 = 7 and \x1F, just below the font's first character 32, brings not even the
    // gap.
    EXPECT_EQ(font.GetStringWidth("A\x1F"), 7) << "a character below the first adds 0";
    EXPECT_EQ(font.GetCharWidth('\x90'), 0) << "codes of 128 and above are negative";
}

TEST(Font, FixedWidthFontsUseTheCellWidthForEveryCharacter)
{
    GlyphSheet sheet;
    sheet.Ink('i', 1);
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, false);
    EXPECT_EQ(font.GlyphWidth('i'), 7);
    EXPECT_EQ(font.GetCharWidth(' '), 8);
}

TEST(Font, GlyphOfAIsCell33AtColumn13Row1)
{
    GlyphSheet sheet;
    // Two different greys tell the columns apart in the target: 200 is 0xC8 and 100 is 0x64.
    sheet.Ink('A', 0, 200);
    sheet.Ink('A', 1, 100);
    EXPECT_EQ(sheet.image.GetPixel(13 * kCell, 1 * kCell), 0x00C8C8C8u);
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, true);
    Bitmap target(10, 10);
    EXPECT_EQ(font.DrawChar(&target, 1, 2, 'A'), 3);
    EXPECT_EQ(target.GetPixel(1, 2), 0x00C8C8C8u);
    // Row 8 of the target is the cell's last row: y = 2 plus row 6.
    EXPECT_EQ(target.GetPixel(2, 8), 0x00646464u);
    EXPECT_EQ(target.GetPixel(1, 9), 0u) << "the cell is 7 rows high";
}

TEST(Font, GlyphAtNegativeXLosesItsLeftColumns)
{
    GlyphSheet sheet;
    // Columns 0 to 4 get 10, 20, 30, 40 and 50, so a pixel's value names the column it came from.
    for (int column = 0; column < 5; ++column)
        sheet.Ink('W', column, uint8_t(10 * (column + 1)));
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, true);
    Bitmap target(10, 10);
    // The advance is still the full 5 + 1, although three columns fall off the left edge.
    EXPECT_EQ(font.DrawChar(&target, -3, 0, 'W'), 6);
    // With x = -3, column 3 (40, 0x28) lands on 0 and column 4 (50, 0x32) on 1.
    EXPECT_EQ(target.GetPixel(0, 0), 0x00282828u);
    EXPECT_EQ(target.GetPixel(1, 0), 0x00323232u);
    EXPECT_EQ(target.GetPixel(2, 0), 0u);
}

TEST(Font, DrawStringAdvancesByEachWidthPlusOne)
{
    GlyphSheet sheet;
    sheet.Ink('i', 0);
    sheet.Ink('i', 1);
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, true);
    Bitmap target(12, 7);
    // Fill sets every byte, the top one included, so an untouched pixel reads 0x55555555 and
    // differs from any drawn one here.
    target.Fill(0x55);
    font.DrawString(&target, 0, 0, "i\x01i");
    EXPECT_EQ(target.GetPixel(1, 0), 0x00FFFFFFu);
    EXPECT_EQ(target.GetPixel(2, 0), 0x55555555u) << "the gap column keeps what the target held";
    // 'i' is 2 wide and advances by 3, so the second one starts at 3 only if \x01 adds nothing.
    EXPECT_EQ(target.GetPixel(3, 0), 0x00FFFFFFu) << "a character outside the font does not advance";
}

TEST(Font, MissingOrUndecodedImagesMeasureAndDrawNothing)
{
    Bitmap undecoded;
    // The cast gives both list entries the type Bitmap*, which the loop's braced list needs to
    // deduce its element type.
    for (Bitmap* image : {static_cast<Bitmap*>(nullptr), &undecoded}) {
        Font font(image, 32, kCell, kCell, kColumns, kRows, true);
        Bitmap target(10, 10);
        // Width 0 still advances by the one-pixel gap, hence 1 here and 2 for the two characters
        // below.
        EXPECT_EQ(font.DrawChar(&target, 0, 0, 'A'), 1);
        EXPECT_EQ(font.GetStringWidth("AB"), 2);
        EXPECT_EQ(font.DrawCharBlend(&target, 0, 0, 'A', 0xFFFFFF, 0, 1.0f), 1);
        EXPECT_EQ(target.GetPixel(0, 0), 0u);
    }
}

TEST(Font, GlyphScanStaysOnAnImageSmallerThanItsGrid)
{
    Bitmap small(10, 10);
    small.Fill(0xFF);
    Font font(&small, 32, kCell, kCell, kColumns, kRows, true);
    // Cell 1 starts at x = 7, so only columns 7, 8 and 9 exist on the 10-pixel image; the cell of
    // 'A' starts at 91 and has none.
    EXPECT_EQ(font.GlyphWidth('!'), 3) << "cell 1 has three of its columns on the image";
    EXPECT_EQ(font.GlyphWidth('A'), 0);
    Bitmap target(10, 10);
    EXPECT_EQ(font.DrawCharBlend(&target, 0, 0, '!', 0xFFFFFF, 0, 1.0f), 4);
    EXPECT_EQ(target.GetPixel(2, 6), 0x00FFFFFFu);
}

TEST(FontBlend, TwoColourBlendOfInkValues)
{
    struct Case {
        uint8_t ink, target;
        uint32_t on, off;
        float strength;
        uint8_t out;
    };
    // Worked by hand from trunc(d(1-a) + (g(on-off) + 256 off)(a/255)), limited to 0..255.
    const Case cases[] = {
        {255, 77, 0xFFFFFF, 0x000000, 1.0f, 255},
        {128, 77, 0xFFFFFF, 0x000000, 1.0f, 128},
        {0, 77, 0xFFFFFF, 0x000000, 1.0f, 0},
        {0, 0, 0x000000, 0xFFFFFF, 1.0f, 255},
        {255, 200, 0x646464, 0x646464, 0.0f, 200},
        {255, 100, 0xFFFFFF, 0x000000, 0.5f, 177},
    };
    // For the last case, 100 * 0.5 + 255 * 255 * (0.5 / 255) = 177.5, cut to 177. The fourth
    // reaches 256 * 255 / 255 = 256 and is limited to 255.
    for (const Case& c : cases) {
        GlyphSheet sheet;
        sheet.Ink('X', 0, c.ink);
        // A fixed-width font is needed for the cases with ink 0, whose cell a proportional font
        // would measure as empty.
        Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, false);
        // The top byte starts as 0x7F and is expected to be 0 after the blend, even at strength 0.
        // The target is one pixel, so the rest of the cell is clipped.
        auto target = zeltest::Solid(1, 1, 0x7F000000u | (uint32_t(c.target) << 16) | (uint32_t(c.target) << 8) | c.target);
        EXPECT_EQ(font.DrawCharBlend(target.get(), 0, 0, 'X', c.on, c.off, c.strength), 8);
        EXPECT_EQ(target->GetPixel(0, 0), (uint32_t(c.out) << 16) | (uint32_t(c.out) << 8) | c.out)
            << int(c.ink) << " over " << int(c.target) << " at " << c.strength;
    }
}

TEST(FontBlend, ColoursApplyPerChannel)
{
    GlyphSheet sheet;
    sheet.Ink('X', 0, 255);
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, false);
    Bitmap target(1, 1);
    // Three different channel values show a mix-up of red, green and blue, which the grey cases
    // above cannot.
    font.DrawCharBlend(&target, 0, 0, 'X', 0xFF8000, 0x000000, 1.0f);
    EXPECT_EQ(target.GetPixel(0, 0), 0x00FF8000u);
}

TEST(FontBlend, StrengthBelowZeroOrNaNDrawsNothingAndAboveOneDrawsAsOne)
{
    GlyphSheet sheet;
    sheet.Ink('X', 0, 255);
    Font font(&sheet.image, 32, kCell, kCell, kColumns, kRows, true);
    for (float strength : {-0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        auto target = zeltest::Solid(3, 7, 0x00101010);
        font.DrawStringBlend(target.get(), 0, 0, "X", 0xFFFFFF, 0x000000, strength);
        EXPECT_EQ(target->GetPixel(0, 0), 0x00101010u) << strength;
    }
    auto strong = zeltest::Solid(3, 7, 0x00101010);
    auto full = zeltest::Solid(3, 7, 0x00101010);
    // Without the limit, strength 2 would give 16 * (1 - 2) + 128 * 2 = 240 instead of 128.
    font.DrawStringBlend(strong.get(), 0, 0, "X", 0x808080, 0x000000, 2.0f);
    font.DrawStringBlend(full.get(), 0, 0, "X", 0x808080, 0x000000, 1.0f);
    EXPECT_EQ(strong->GetPixel(0, 3), full->GetPixel(0, 3));
    EXPECT_EQ(full->GetPixel(0, 3), 0x00808080u);
    auto direct = zeltest::Solid(3, 7, 0x00101010);
    font.DrawCharBlend(direct.get(), 0, 0, 'X', 0xFFFFFF, 0x000000, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(direct->GetPixel(0, 0), 0x00101010u);
}

TEST(AlphaFont, WidthsComeFromTheMaskAndGlyphsBlendThroughIt)
{
    GlyphSheet glyphs;
    GlyphSheet mask;
    glyphs.Ink('A', 0, 200);
    glyphs.Ink('A', 4, 200);
    mask.Ink('A', 0, 255);
    // Writing 0 into the mask leaves column 1 without ink, so the measured width stays 1.
    mask.Ink('A', 1, 0);
    AlphaFont font(&glyphs.image, &mask.image, 32, kCell, kCell, kColumns, kRows, true);
    EXPECT_EQ(font.GlyphWidth('A'), 1) << "measured on the mask, not the glyphs";
    auto target = zeltest::Solid(4, 7, 0x00FFFFFF);
    EXPECT_EQ(font.DrawChar(target.get(), 0, 0, 'A'), 2);
    // 0xC7 is 199: under a full mask the glyph's 200 lands one step lower.
    EXPECT_EQ(target->GetPixel(0, 0), 0x00C7C7C7u);
    EXPECT_EQ(target->GetPixel(1, 0), 0x00FFFFFFu);
}

TEST(AlphaFont, WithoutItsImagesDrawsNothing)
{
    GlyphSheet glyphs;
    glyphs.Ink('A', 0);
    AlphaFont font(&glyphs.image, nullptr, 32, kCell, kCell, kColumns, kRows, true);
    Bitmap target(4, 4);
    // Unlike Font, which still returns the gap for a missing image, AlphaFont returns 0 here,
    // though GetCharWidth keeps reporting 1.
    EXPECT_EQ(font.DrawChar(&target, 0, 0, 'A'), 0);
    EXPECT_EQ(font.DrawChar(nullptr, 0, 0, 'A'), 0);
    EXPECT_EQ(font.GetCharWidth('A'), 1);
}

} // namespace
