/*
 * Copies pixels from a Bitmap into a ScreenImage and checks both the stored words and the list of
 * rectangles reported as changed. Update compares the surface with what the image already holds,
 * so the result of one call depends on the calls before it, and several tests rely on that.
 * Rectangles are written left, right, top, bottom, with right and bottom just outside the area.
 */
#include "ZEL/Bitmap.h"
#include "ZEL/ScreenImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <vector>

// Found by argument lookup, so beside Rect itself.
static bool operator==(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// GoogleTest finds this by argument lookup and prints rectangles as numbers when a comparison
// fails, instead of as raw bytes.
static void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.right << ", " << r.top << ", " << r.bottom << "}";
}

namespace {

TEST(ScreenImageConvert, EachPixelBecomesItsColourWordWithoutAlpha)
{
    // Bytes in memory order A, R, G, B, and the word the screen takes.
    const struct {
        uint8_t bytes[4];
        uint32_t word;
    } cases[] = {
        {{0x00, 0x12, 0x34, 0x56}, 0x00123456u},
        {{0xFF, 0xFF, 0x00, 0x80}, 0x00FF0080u},
        {{0x7F, 0x00, 0x00, 0x01}, 0x00000001u},
        {{0x00, 0x00, 0x01, 0x00}, 0x00000100u},
        {{0x00, 0x80, 0x00, 0x00}, 0x00800000u},
    };
    // One row long enough for the vector code and its tail, written byte by byte.
    constexpr int32_t kRepeats = 7;
    // Seven rounds of five cases make 35 pixels. With a vector step of four, that is eight full
    // steps and a tail of three, and since five and four share no factor, each case lands in each
    // of the four lanes.
    constexpr int32_t kWidth = kRepeats * static_cast<int32_t>(std::size(cases));
    Bitmap surface(kWidth, 1);
    uint8_t* bytes = surface.GetBits();
    for (int32_t x = 0; x < kWidth; ++x)
        std::memcpy(bytes + 4 * x, cases[static_cast<size_t>(x) % std::size(cases)].bytes, 4);
    ScreenImage image;
    image.Resize(kWidth, 1);
    // The list of changes is optional; null means the caller only wants the pixels taken over.
    image.Update(surface, {0, kWidth, 0, 1}, nullptr);
    for (int32_t x = 0; x < kWidth; ++x)
        EXPECT_EQ(image.GetWord(x, 0), cases[static_cast<size_t>(x) % std::size(cases)].word) << "pixel " << x;
}

class ScreenImageTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 40;
    static constexpr int32_t kHeight = 30;

    void SetUp() override
    {
        // Surface and image both start black, so whatever an update reports comes from the pixels
        // a test sets.
        mSurface.Fill(0);
        mImage.Resize(kWidth, kHeight);
    }
    // The list is new on each call, so it holds the changes of this update only.
    std::vector<Rect> Update(const Rect& area = {0, kWidth, 0, kHeight})
    {
        std::vector<Rect> changed;
        mImage.Update(mSurface, area, &changed);
        return changed;
    }

    Bitmap mSurface{kWidth, kHeight};
    ScreenImage mImage;
};

TEST_F(ScreenImageTest, OnlyPixelsThatLookDifferentAreReported)
{
    EXPECT_TRUE(Update().empty()) << "black on black";
    mSurface.SetPixel(7, 4, 0x00102030);
    // A single pixel at (7, 4) gives 7 to 8 and 4 to 5, because the far edges are exclusive.
    EXPECT_EQ(Update(), (std::vector<Rect>{{7, 8, 4, 5}}));
    EXPECT_EQ(mImage.GetWord(7, 4), 0x102030u);
    EXPECT_TRUE(Update().empty()) << "nothing new";
    // The same colour under another alpha looks the same.
    mSurface.SetPixel(7, 4, 0xFF102030);
    EXPECT_TRUE(Update().empty());
}

TEST_F(ScreenImageTest, AdjoiningChangedRowsMakeOneRectangleAndAGapStartsAnother)
{
    mSurface.SetPixel(10, 2, 0x0000FF);
    mSurface.SetPixel(3, 3, 0x0000FF);    // the next row, further left
    mSurface.SetPixel(12, 3, 0x0000FF);   // and further right
    mSurface.SetPixel(20, 9, 0x00FF00);   // after unchanged rows
    mSurface.SetPixel(39, 29, 0xFF0000);  // the last pixel
    // Rows 2 and 3 touch, so they merge into the union of their spans: the left is the lesser of
    // 10 and 3, the right the greater of 11 and 13. The unchanged rows after them close that
    // rectangle before row 9 opens another.
    EXPECT_EQ(Update(), (std::vector<Rect>{{3, 13, 2, 4}, {20, 21, 9, 10}, {39, 40, 29, 30}}));
}

TEST_F(ScreenImageTest, AnAreaIsClippedAndNothingOutsideItIsTaken)
{
    mSurface.SetPixel(0, 0, 0x111111);
    mSurface.SetPixel(35, 25, 0x222222);
    // The area is cut to 30..40 by 20..30. The pixel at (0, 0) lies outside and stays pending
    // until an update covers it, which the last call of this test relies on.
    EXPECT_EQ(Update({30, 100, 20, 100}), (std::vector<Rect>{{35, 36, 25, 26}}));
    EXPECT_EQ(mImage.GetWord(0, 0), 0u) << "outside the area";
    // The right edge 0 is exclusive, so nothing is left after clipping.
    EXPECT_TRUE(Update({-5, 0, 0, 30}).empty()) << "an empty area";
    EXPECT_EQ(Update({-5, 1, -5, 1}), (std::vector<Rect>{{0, 1, 0, 1}}));
}

TEST_F(ScreenImageTest, ASmallerSurfaceOrAnEmptyOneOnlyUpdatesWhatBothHold)
{
    Bitmap small(10, 5);
    // Fill sets each byte to the value, which makes the pixels white.
    small.Fill(0xFF);
    std::vector<Rect> changed;
    mImage.Update(small, {0, kWidth, 0, kHeight}, &changed);
    EXPECT_EQ(changed, (std::vector<Rect>{{0, 10, 0, 5}}));
    EXPECT_EQ(mImage.GetWord(9, 4), 0xFFFFFFu);
    EXPECT_EQ(mImage.GetWord(10, 4), 0u);

    Bitmap none;
    changed.clear();
    mImage.Update(none, {0, kWidth, 0, kHeight}, &changed);
    EXPECT_TRUE(changed.empty());
}

TEST_F(ScreenImageTest, ResizingStartsBlack)
{
    mSurface.Fill(0xFF);
    Update();
    // The same size still clears the image, so the next update finds white against black and
    // reports the whole area.
    mImage.Resize(kWidth, kHeight);
    EXPECT_EQ(mImage.GetWord(5, 5), 0u);
    EXPECT_EQ(Update(), (std::vector<Rect>{{0, kWidth, 0, kHeight}}));
    // One negative side makes both sides 0 and leaves no pixel memory; a later update must cope
    // with that and report nothing.
    mImage.Resize(-1, 10);
    EXPECT_EQ(mImage.GetWidth(), 0);
    EXPECT_EQ(mImage.GetHeight(), 0);
    EXPECT_EQ(mImage.Data(), nullptr);
    EXPECT_TRUE(Update().empty());
}

} // namespace
