/*
 * Checks the bitmap class and the BMP writer against images built in memory, with expected bytes
 * and pixels written out by hand. Decoding tests feed whole files to the constructor and expect
 * either exact pixels or a bitmap of zero size. Copy tests draw from a source whose pixels carry
 * their own coordinates, so each target pixel shows where it came from. Blend tests use solid
 * colours to pin the rounding, and the writer tests decode what was encoded. No test depends on
 * another.
 */
#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using zeltest::Bgr;
using zeltest::MakeBmp;
using zeltest::Solid;

namespace {

// The one accepted form of failure: no valid pixels and all sizes zero. EXPECT rather than ASSERT
// reports each of the four values, and a SCOPED_TRACE in the caller names the case.
void ExpectEmpty(const Bitmap& bitmap)
{
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 0);
    EXPECT_EQ(bitmap.GetRowPixels(), 0);
}

TEST(BitmapDecode, TwentyFourBitRowsArePaddedAndStoredBottomUp)
{
    // 3 pixels of 3 bytes give 9 bytes, padded to 12; the first file row is the bottom row.
    const std::vector<uint8_t> rows = {
        0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0xEE, 0xEE, 0xEE,
        0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53, 0xEE, 0xEE, 0xEE,
    };
    // The 0xEE padding appears in no expected pixel, so a wrong row length would show up as a
    // wrong colour.
    const auto file = MakeBmp(40, 3, 2, 24, {}, rows);
    Bitmap bitmap(file.data(), file.size());
    ASSERT_TRUE(bitmap.IsValid());
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    // Only a lower bound, because a bitmap may keep its rows longer than the image is wide.
    EXPECT_GE(bitmap.GetRowPixels(), 3);
    // File bytes 01 02 03 are blue, green and red, which makes 0x00030201. They open the file, so
    // they belong to the bottom row, y = 1.
    EXPECT_EQ(bitmap.GetPixel(0, 1), 0x00030201u);
    EXPECT_EQ(bitmap.GetPixel(2, 1), 0x00232221u);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0x00333231u);
    EXPECT_EQ(bitmap.GetPixel(2, 0), 0x00535251u);
    EXPECT_EQ(bitmap.Bounds().right, 3);
    EXPECT_EQ(bitmap.Bounds().bottom, 2);
}

// Each depth packs its pixels from the top bits of a byte downwards. At 2 bits, 0b11100100 reads
// as 3, 2, 1, 0, and the fifth pixel comes from the top of the next byte.
TEST(BitmapDecode, PaletteIndexesAtEveryDepth)
{
    const Bgr black{0, 0, 0};
    const Bgr white{0xFF, 0xFF, 0xFF};
    struct Case {
        const char* what;
        uint16_t bits;
        int32_t width;
        std::vector<uint8_t> row; // one row, padded
        std::vector<int> expected;  // palette index per pixel
    };
    const Case cases[] = {
        {"1 bit: pixel 0 is bit 7", 1, 10, {0b10000001, 0b01000000, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
        {"2 bits: leftmost in the top bits", 2, 5, {0b11100100, 0b10000000, 0, 0}, {3, 2, 1, 0, 2}},
        {"4 bits: pixel 1 is the low nibble", 4, 3, {0x2F, 0x10, 0, 0}, {2, 15, 1}},
        {"8 bits", 8, 5, {7, 0, 255, 1, 9, 0, 0, 0}, {7, 0, 255, 1, 9}},
    };
    for (const Case& c : cases) {
        // A full palette for the depth: 2, 4, 16 or 256 entries.
        std::vector<Bgr> palette(size_t(1) << c.bits, black);
        // The three channels of an entry differ, so swapped channels are noticed. Entry 9 is blue
        // 9, green 10, red 11, expected as 0x000B0A09; entry 255 wraps to 255, 0, 1.
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)};
        palette[0] = black;
        if (c.bits == 1)
            palette[1] = white;
        // The 12-byte header is followed by palette entries of 3 bytes, the 40-byte one by entries
        // of 4, so both ways of reading a palette are covered.
        for (uint32_t header : {40u, 12u}) {
            const auto file = MakeBmp(header, c.width, 1, c.bits, palette, c.row);
            Bitmap bitmap(file.data(), file.size());
            ASSERT_TRUE(bitmap.IsValid()) << c.what << " header " << header;
            for (int32_t x = 0; x < c.width; ++x) {
                const Bgr p = palette[size_t(c.expected[size_t(x)])];
                const uint32_t want = (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
                EXPECT_EQ(bitmap.GetPixel(x, 0), want) << c.what << " header " << header << " x " << x;
            }
        }
    }
}

// Compares raw memory, because two decoding paths could differ in the spare byte or the byte order
// without GetPixel showing it.
TEST(BitmapDecode, PaletteAndDirectColourStoreTheSameBytes)
{
    const auto direct = MakeBmp(40, 1, 1, 24, {}, {0x10, 0x20, 0x30, 0});
    std::vector<Bgr> palette(256, Bgr{0, 0, 0});
    palette[5] = {0x10, 0x20, 0x30};
    const auto indexed = MakeBmp(40, 1, 1, 8, palette, {5, 0, 0, 0});
    Bitmap a(direct.data(), direct.size());
    Bitmap b(indexed.data(), indexed.size());
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    // In memory a pixel is the zero byte, then red, green and blue, the reverse of the file's
    // order.
    const uint8_t expected[4] = {0, 0x30, 0x20, 0x10};
    EXPECT_EQ(0, std::memcmp(a.Bits(), expected, 4));
    EXPECT_EQ(0, std::memcmp(b.Bits(), expected, 4));
}

// Each case breaks one thing in an otherwise small file. Several are about length: two rows of two
// 24-bit pixels need 16 bytes and get 8, and the 30000 by 30000 image is within the side limit but
// brings only 4 bytes of pixels.
TEST(BitmapDecode, RefusedImagesAreZeroByZeroWithoutPixels)
{
    const std::vector<uint8_t> row24 = {1, 2, 3, 0};
    std::vector<Bgr> palette16(16, Bgr{1, 2, 3});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {
        {"16 bits", MakeBmp(40, 1, 1, 16, {}, {1, 2, 0, 0})},
        {"32 bits", MakeBmp(40, 1, 1, 32, {}, {1, 2, 3, 4})},
        {"0 bits", MakeBmp(40, 1, 1, 0, {}, row24)},
        {"3 bits", MakeBmp(40, 1, 1, 3, std::vector<Bgr>(8, Bgr{}), row24)},
        {"compressed", MakeBmp(40, 1, 1, 24, {}, row24, 1)},
        {"header size 20", MakeBmp(40, 1, 1, 24, {}, row24)},
        {"width 0", MakeBmp(40, 0, 1, 24, {}, row24)},
        {"top-down", MakeBmp(40, 1, -1, 24, {}, row24)},
        {"width 32768", MakeBmp(40, 32768, 1, 24, {}, row24)},
        {"height 32768", MakeBmp(40, 1, 32768, 24, {}, row24)},
        {"huge claimed size", MakeBmp(40, 30000, 30000, 24, {}, row24)},
        {"rows cut short", MakeBmp(40, 2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0})},
        {"palette cut short", MakeBmp(40, 1, 1, 4, {}, {})},
        {"core header, negative width", MakeBmp(12, -2, 1, 24, {}, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"header cut short", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 1, 0}},
        {"no magic", MakeBmp(40, 1, 1, 24, {}, row24)},
        {"too short for the header size", {'B', 'M', 0, 0}},
    };
    // Patches two finished files by their position in the list, so a case inserted above them
    // shifts these indexes. Byte 14 is the low byte of the header size, byte 0 the first letter of
    // the magic.
    cases[5].file[14] = 20;
    cases[15].file[0] = 'X';
    for (const Case& c : cases) {
        Bitmap bitmap(c.file.data(), c.file.size());
        SCOPED_TRACE(c.what);
        ExpectEmpty(bitmap);
    }
    // A null pointer has to be refused even when the size claims there are 100 bytes.
    Bitmap none(nullptr, 100);
    ExpectEmpty(none);
}

// LoadBMP fills only a bitmap that has no pixels yet. Here a valid 1 by 1 file must leave both the
// 2 by 2 size and the colour as they were.
TEST(BitmapDecode, ABitmapWithPixelsIsNotDecodedAgain)
{
    auto bitmap = Solid(2, 2, 0x00123456);
    const auto file = MakeBmp(40, 1, 1, 24, {}, {1, 2, 3, 0});
    bitmap->LoadBMP(file.data(), file.size());
    EXPECT_EQ(bitmap->GetWidth(), 2);
    EXPECT_EQ(bitmap->GetPixel(0, 0), 0x00123456u);
}

// Sides from 1 to 32767 are accepted. Zero, negative and larger ones give the same empty state as
// a failed decode.
TEST(Bitmap, RefusedSizesGiveNoPixels)
{
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {32768, 1}, {1, 40000}}) {
        Bitmap bitmap(w, h);
        ExpectEmpty(bitmap);
    }
    Bitmap largest(32767, 1);
    EXPECT_TRUE(largest.IsValid());
}

TEST(Bitmap, FillSetsEveryByteOfEveryRowPaddingIncluded)
{
    Bitmap bitmap(3, 2);
    // Without padding in the row the loops below would pass without testing what the name
    // promises, so the test stops here.
    ASSERT_GT(bitmap.GetRowPixels(), 3) << "a 3-wide bitmap should have a padded row for this test";
    const size_t bytes = size_t(bitmap.GetRowPixels()) * 2 * 4;
    bitmap.Fill(0xAB);
    for (size_t i = 0; i < bytes; ++i)
        ASSERT_EQ(bitmap.Bits()[i], 0xAB) << i;
    // The second fill runs over bytes known to be 0xAB, so it cannot pass just because the memory
    // started as zero.
    bitmap.Fill(0);
    for (size_t i = 0; i < bytes; ++i)
        ASSERT_EQ(bitmap.Bits()[i], 0) << i;
}

TEST(Bitmap, SetPixelOutsideTheImageIsIgnored)
{
    Bitmap bitmap(2, 2);
    // One step outside on each side: -1 and the size itself, 2, in both directions.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}})
        bitmap.SetPixel(x, y, 0xFFFFFFFF);
    // Every pixel is checked, as a stray write could land in another row. This relies on a new
    // bitmap starting as zeros.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(bitmap.GetPixel(x, y), 0u);
}

// A source whose pixel (x, y) holds x in R and y in G, so any copied pixel tells where it came from.
std::unique_ptr<Bitmap> Numbered(int32_t width, int32_t height, uint8_t alpha = 0)
{
    auto bitmap = std::make_unique<Bitmap>(width, height);
    // Blue is 1 so that pixel (0, 0) differs from one never written. Each coordinate has 8 bits,
    // so sides above 256 would spill into the next channel.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, (uint32_t(alpha) << 24) | (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x01);
    return bitmap;
}

// The source pixel a target pixel came from, or (-1, -1) when it was not written.
std::pair<int, int> Origin(const Bitmap& target, int32_t x, int32_t y)
{
    // Works only on targets that start as zeros. A value of 0x00030201 means source pixel (3, 2);
    // alpha is ignored.
    const uint32_t p = target.GetPixel(x, y);
    if ((p & 0xFF) != 0x01)
        return {-1, -1};
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
}

// The source rectangle is clipped to the source, then the block to the target, and a cut on the
// left or top moves the other side along. For the rectangle {-2, 4, 0, 3}, in the order left,
// right, top, bottom, two columns are missing, so the block starts at target x 12 instead of 10
// and is 4 wide.
TEST(BitmapCopy, ClipsAgainstBothBitmapsInOrder)
{
    struct Case {
        const char* what;
        int32_t x, y;
        bool whole;
        Rect source;
        int32_t firstX, firstY;     // target pixel of the block's top left
        int originX, originY;       // the source pixel that lands there
        int32_t width, height;      // size of the copied block
    };
    const Case cases[] = {
        {"whole source", 5, 6, true, {}, 5, 6, 0, 0, 20, 20},
        {"x = -3 drops three columns", -3, 0, true, {}, 0, 0, 3, 0, 17, 20},
        {"cut at the target's right and bottom", 90, 90, true, {}, 90, 90, 0, 0, 10, 10},
        {"negative source left moves the target", 10, 10, false, {-2, 4, 0, 3}, 12, 10, 0, 0, 4, 3},
        {"source cut to its own size", 0, 0, false, {15, 40, 18, 30}, 0, 0, 15, 18, 5, 2},
        {"inner rectangle", 50, 40, false, {3, 7, 2, 5}, 50, 40, 3, 2, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = Numbered(20, 20);
        Bitmap target(100, 100);
        source->CopyTo(&target, c.x, c.y, c.whole ? nullptr : &c.source);
        // Counted over the whole target, so pixels written outside the expected block are caught
        // too. The two corners then fix where the block lies.
        int written = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x)
                written += Origin(target, x, y).first >= 0;
        EXPECT_EQ(written, c.width * c.height);
        EXPECT_EQ(Origin(target, c.firstX, c.firstY), std::make_pair(c.originX, c.originY));
        EXPECT_EQ(Origin(target, c.firstX + c.width - 1, c.firstY + c.height - 1),
                  std::make_pair(c.originX + c.width - 1, c.originY + c.height - 1));
    }
}

// Each copy misses by the smallest step: the rectangle begins at the source's right edge, and
// offsets of 10 and -10 put the block just outside the target.
TEST(BitmapCopy, OutsideEitherBitmapDrawsNothing)
{
    auto source = Numbered(10, 10);
    Bitmap target(10, 10);
    const Rect beyond{10, 20, 0, 10};
    source->CopyTo(&target, 0, 0, &beyond);
    source->CopyTo(&target, 10, 0, nullptr);
    source->CopyTo(&target, -10, 0, nullptr);
    source->CopyTo(&target, 0, 10, nullptr);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(target.GetPixel(x, y), 0u);
}

TEST(BitmapCopy, CarriesTheAlphaByte)
{
    auto source = Numbered(2, 2, 0x7F);
    Bitmap target(2, 2);
    source->CopyTo(&target, 0, 0, nullptr);
    EXPECT_EQ(target.GetPixel(1, 1) >> 24, 0x7Fu);
}

// Source and target blocks overlap, and each direction needs its own copying order. With dx = 1,
// going left to right would overwrite column 4 with column 3 before column 4 had been read.
TEST(BitmapCopy, WithinOneBitmapReadsEveryPixelBeforeOverwritingIt)
{
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}}) {
        auto bitmap = Numbered(10, 10);
        const Rect block{3, 7, 3, 7};
        bitmap->CopyTo(bitmap.get(), 3 + dx, 3 + dy, &block);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Origin(*bitmap, 3 + dx + i, 3 + dy + j), std::make_pair(3 + i, 3 + j))
                    << dx << "," << dy << " at " << i << "," << j;
    }
}

// A bitmap lacks pixels either because none were ever given or because decoding failed. Both kinds
// are tried as source, target and mask, and must neither draw nor become valid.
TEST(BitmapCopy, BitmapsWithoutPixelsTakePartInNothing)
{
    Bitmap empty;
    const auto file = MakeBmp(40, 1, 1, 16, {}, {1, 2, 0, 0});
    Bitmap failed(file.data(), file.size());
    auto solid = Solid(4, 4, 0x00FFFFFF);
    const Rect block{0, 4, 0, 4};
    for (Bitmap* bad : {&empty, &failed}) {
        bad->CopyTo(solid.get(), 0, 0, &block);
        solid->CopyTo(bad, 0, 0, nullptr);
        bad->BlendTo(solid.get(), solid.get(), 0, 0, &block, true);
        solid->BlendTo(bad, solid.get(), 0, 0, nullptr, false);
        solid->BlendTo(solid.get(), bad, 0, 0, nullptr, true);
        bad->Fill(0xFF);
        bad->SetPixel(0, 0, 1);
        ExpectEmpty(*bad);
    }
    EXPECT_EQ(solid->GetPixel(3, 3), 0x00FFFFFFu);
}

// One channel's source, mask and target values with the expected result; alpha picks the blend
// mode.
struct BlendCase {
    const char* what;
    bool alpha;
    uint8_t s, m, d;
    uint8_t out;
};

// Dividing by 256 and not 255 means that full white over black gives 255 * 255 / 256 = 254. The
// half case is (200 * 128 + 127 * 100) / 256 = 38300 / 256, cut to 149.
TEST(BitmapBlend, ChannelArithmeticDividesBy256)
{
    // Worked out by hand: min(255, (s*m + k*d) / 256), k = 255 - m (alpha) or 255 (additive).
    const BlendCase cases[] = {
        {"opaque white", true, 255, 255, 0, 254},
        {"opaque black", true, 0, 255, 255, 0},
        {"transparent keeps white as 254", true, 77, 0, 255, 254},
        {"transparent black", true, 200, 0, 0, 0},
        {"half", true, 200, 128, 100, 149},
        {"additive saturates", false, 255, 255, 255, 255},
        {"additive scales the target", false, 0, 0, 200, 199},
        {"additive mix", false, 100, 100, 100, 138},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Source and target both carry 0x7F in the top byte while the expected pixel has 0 there,
        // so blending must clear it.
        auto source = Solid(1, 1, 0x7F000000u | (uint32_t(c.s) << 16) | (uint32_t(c.s) << 8) | c.s);
        auto mask = Solid(1, 1, (uint32_t(c.m) << 16) | (uint32_t(c.m) << 8) | c.m);
        auto target = Solid(1, 1, 0x7F000000u | (uint32_t(c.d) << 16) | (uint32_t(c.d) << 8) | c.d);
        source->BlendTo(target.get(), mask.get(), 0, 0, nullptr, c.alpha);
        EXPECT_EQ(target->GetPixel(0, 0), (uint32_t(c.out) << 16) | (uint32_t(c.out) << 8) | c.out);
    }
}

// Red has weight 255 and gives 254, green has 0 and keeps the black target, blue has 128 and gives
// 255 * 128 / 256 = 127.
TEST(BitmapBlend, EachMaskChannelWeightsItsOwnChannel)
{
    auto source = Solid(1, 1, 0x00FFFFFF);
    auto mask = Solid(1, 1, 0x00FF0080);
    auto target = Solid(1, 1, 0x00000000);
    source->BlendTo(target.get(), mask.get(), 0, 0, nullptr, true);
    EXPECT_EQ(target->GetPixel(0, 0), 0x00FE007Fu);
}

TEST(BitmapBlend, MaskIsReadAtTheSourcesCoordinates)
{
    // Source column 3 is the only one the mask lets through; the block lands at target column 0.
    auto source = Solid(5, 1, 0x00C8C8C8);
    auto mask = Solid(5, 1, 0);
    mask->SetPixel(3, 0, 0x00FFFFFF);
    auto target = Solid(2, 1, 0);
    // Were the mask read at target coordinates, column 0 would find weight 0 and nothing would be
    // drawn. Read at column 3 it gives 200 * 255 / 256 = 199, which is 0xC7.
    const Rect block{3, 5, 0, 1};
    source->BlendTo(target.get(), mask.get(), 0, 0, &block, true);
    EXPECT_EQ(target->GetPixel(0, 0), 0x00C7C7C7u);
    EXPECT_EQ(target->GetPixel(1, 0), 0u);
}

// The mask must match the source in size. One column less is enough to leave the target alone,
// even where the two overlap.
TEST(BitmapBlend, MaskOfAnotherSizeChangesNothing)
{
    auto source = Solid(4, 4, 0x00FFFFFF);
    auto mask = Solid(3, 4, 0x00FFFFFF);
    auto target = Solid(4, 4, 0x00101010);
    source->BlendTo(target.get(), mask.get(), 0, 0, nullptr, true);
    EXPECT_EQ(target->GetPixel(0, 0), 0x00101010u);
}

TEST(BmpWriter, TwentyFourBitFilesDecodeToTheSamePixels)
{
    auto bitmap = Numbered(5, 3);
    const auto file = EncodeBmp24(*bitmap);
    // The headers take 14 + 40 bytes. A row of 5 pixels is 15 bytes, padded to 16, and there are 3
    // rows.
    ASSERT_EQ(file.size(), 54u + 3u * 16u);
    EXPECT_EQ(file[0], 'B');
    // The offset of the pixels, then the header size at 14 and the bit depth at 28. Each value
    // fits in its low byte.
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[14], 40);
    EXPECT_EQ(file[28], 24);
    // First file row is the bottom row: pixel (0, 2) is B 1, G 2, R 0.
    EXPECT_EQ(file[54], 0x01);
    EXPECT_EQ(file[55], 0x02);
    Bitmap decoded(file.data(), file.size());
    ASSERT_TRUE(decoded.IsValid());
    // Whole pixel values can be compared because Numbered leaves alpha at 0 here; a 24-bit file
    // does not store it.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(decoded.GetPixel(x, y), bitmap->GetPixel(x, y));
}

TEST(BmpWriter, GreyMasksCarryAFullPaletteAndDecodeToGrey)
{
    Bitmap mask(3, 2);
    mask.SetPixel(0, 0, 0x00808080);
    mask.SetPixel(2, 1, 0x00FFFFFF);
    const auto file = EncodeBmpGrey8(mask);
    // The palette has 256 entries of 4 bytes, and each of the two rows pads 3 bytes to 4.
    ASSERT_EQ(file.size(), 54u + 1024u + 2u * 4u);
    EXPECT_EQ(file[28], 8);
    // The offset 1078 no longer fits in one byte, so both low bytes of the field are joined: 0x36
    // and 0x04.
    EXPECT_EQ(file[10] | (file[11] << 8), 54 + 1024);
    Bitmap decoded(file.data(), file.size());
    ASSERT_TRUE(decoded.IsValid());
    EXPECT_EQ(decoded.GetPixel(0, 0), 0x00808080u);
    EXPECT_EQ(decoded.GetPixel(2, 1), 0x00FFFFFFu);
    // A pixel never set is black and must come back as black, not as another palette entry.
    EXPECT_EQ(decoded.GetPixel(1, 1), 0u);
    // A bitmap without pixels encodes to no bytes at all, not to a file with headers only.
    Bitmap empty;
    EXPECT_TRUE(EncodeBmp24(empty).empty());
}

} // namespace
