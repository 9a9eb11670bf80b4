/*
 * Exercises the drawing port, its input polling and its clipboard against a window held in memory.
 * Drawing reaches the window's surface only between BeginDraw and EndDraw, and BeginOffscreen
 * redirects it to a bitmap with a shifted origin until EndOffscreen restores both. The fixture
 * first covers the surface with a marker colour, so a test can tell drawn pixels from untouched
 * ones. Rectangles list left, right, top and bottom, and their right and bottom edges lie outside.
 */
#include "ZEL/Bitmap.h"
#include "ZEL/GUI.h"
#include "ZEL/MemoryWindow.h"
#include "ZelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;
// Neither white nor black, so a pixel that still holds it was neither erased nor framed.
constexpr uint32_t kMark = 0x00123456;

class PortTest : public testing::Test {
protected:
    MemoryWindow window{120, 100};
    // The same window fills all three roles the port asks for, so drawing, input and clipboard can
    // be checked on one object.
    GUI port{&window, &window, &window};

    void SetUp() override
    {
        // This writes straight to the surface, not through the port, and so needs no open bracket.
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 120; ++x)
                window.Surface().SetPixel(x, y, kMark);
    }
    uint32_t At(int32_t x, int32_t y) { return window.Surface().GetPixel(x, y); }
};

TEST_F(PortTest, BracketsDoNotNest)
{
    EXPECT_EQ(port.CurrentPort(), nullptr);
    port.BeginDraw();
    EXPECT_EQ(port.CurrentPort(), &window.Surface());
    port.BeginDraw();
    // The second BeginDraw adds no level, which is why a single EndDraw is enough to close the
    // drawing.
    EXPECT_EQ(port.Depth(), 1u);
    port.EndDraw();
    EXPECT_EQ(port.CurrentPort(), nullptr);
    EXPECT_EQ(port.Depth(), 0u);
    // Surplus calls must leave the depth at 0; it is unsigned, so counting below that would wrap
    // to a huge value.
    port.EndDraw();
    port.PopPort();
    EXPECT_EQ(port.CurrentPort(), nullptr);
    EXPECT_EQ(port.Depth(), 0u);
}

TEST_F(PortTest, OutsideABracketNothingIsDrawn)
{
    auto bitmap = zeltest::Solid(10, 10, kWhite);
    port.DrawBitmap(bitmap.get(), {0, 10, 0, 10}, nullptr);
    port.FrameRect(Rect{0, 10, 0, 10});
    port.EraseRect(Rect{0, 10, 0, 10});
    port.DrawLine(0, 0, 9, 9);
    EXPECT_EQ(At(0, 0), kMark);
    EXPECT_EQ(At(5, 5), kMark);
}

TEST_F(PortTest, DrawBitmapTakesTheBlockAtTheOffset)
{
    Bitmap art(80, 30);
    // Each pixel stores its own coordinates, x in red and y in green, so a copied pixel tells
    // where in the source it came from.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 80; ++x)
            art.SetPixel(x, y, (uint32_t(x) << 16) | (uint32_t(y) << 8) | 1);
    port.BeginDraw();
    const Point offset{40, 0};
    port.DrawBitmap(&art, {10, 30, 5, 25}, &offset);
    port.EndDraw();
    EXPECT_EQ(At(10, 5), (40u << 16) | 1u);
    // The last pixel is 19 right and 19 down from the first, so it comes from (40 + 19, 0 + 19) in
    // the source.
    EXPECT_EQ(At(29, 24), (59u << 16) | (19u << 8) | 1u);
    EXPECT_EQ(At(30, 5), kMark);
    EXPECT_EQ(At(10, 25), kMark);
    EXPECT_EQ(At(9, 5), kMark);
    // The changed area matches the drawn rectangle exactly, so the fixture's own writes to the
    // surface are not part of it.
    const Rect changed = window.TakeChangedArea();
    EXPECT_EQ(changed.left, 10);
    EXPECT_EQ(changed.right, 30);
    EXPECT_EQ(changed.top, 5);
    EXPECT_EQ(changed.bottom, 25);
}

TEST_F(PortTest, OffscreenDrawingLandsInTheBitmapAtTheOrigin)
{
    auto art = zeltest::Solid(20, 20, kWhite);
    Bitmap offscreen(30, 30);
    port.BeginDraw();
    // The origin is added to the coordinates drawn, so the block at (100, 50) lands at (0, 0) of
    // the bitmap.
    port.BeginOffscreen(&offscreen, -100, -50);
    EXPECT_EQ(port.CurrentPort(), &offscreen);
    port.DrawBitmap(art.get(), {100, 120, 50, 70}, nullptr);
    port.EndOffscreen(&offscreen, -100, -50);
    EXPECT_EQ(port.CurrentPort(), &window.Surface());
    // Ending the offscreen drawing must bring back the origin as well as the port, or later
    // drawing in the window would be displaced.
    EXPECT_EQ(port.OriginX(), 0);
    EXPECT_EQ(port.OriginY(), 0);
    port.EndDraw();
    EXPECT_EQ(offscreen.GetPixel(0, 0), kWhite);
    EXPECT_EQ(offscreen.GetPixel(19, 19), kWhite);
    EXPECT_EQ(offscreen.GetPixel(20, 20), 0u);
    EXPECT_EQ(At(100, 50), kMark);
    EXPECT_EQ(At(0, 0), kMark);
}

TEST_F(PortTest, OffscreenDrawingIntoABitmapWithoutPixelsGoesNowhere)
{
    auto art = zeltest::Solid(20, 20, kWhite);
    Bitmap none;
    port.BeginDraw();
    // The origin moves even though there is nothing to draw on, and the drawing must not fall
    // through to the window behind it.
    port.BeginOffscreen(&none, -10, -10);
    EXPECT_EQ(port.OriginX(), -10);
    port.DrawBitmap(art.get(), {10, 30, 10, 30}, nullptr);
    port.EraseRect(Rect{0, 50, 0, 50});
    port.DrawLine(0, 0, 40, 40);
    port.EndOffscreen(&none, -10, -10);
    EXPECT_EQ(port.OriginX(), 0);
    EXPECT_EQ(port.CurrentPort(), &window.Surface());
    port.EndDraw();
    EXPECT_EQ(At(0, 0), kMark);
    EXPECT_EQ(At(5, 5), kMark);
    EXPECT_EQ(At(20, 20), kMark);
}

TEST_F(PortTest, FrameIsTheOutermostPixelsAndEraseTheWholeRectangle)
{
    port.BeginDraw();
    // The erase comes first because it covers the edge pixels too and would wipe out a frame drawn
    // before it.
    port.EraseRect(Rect{2, 8, 2, 6});
    port.FrameRect(Rect{2, 8, 2, 6});
    port.EndDraw();
    for (int32_t x = 2; x < 8; ++x) {
        EXPECT_EQ(At(x, 2), kBlack);
        EXPECT_EQ(At(x, 5), kBlack);
    }
    for (int32_t y = 2; y < 6; ++y) {
        EXPECT_EQ(At(2, y), kBlack);
        EXPECT_EQ(At(7, y), kBlack);
    }
    EXPECT_EQ(At(4, 3), kWhite);
    EXPECT_EQ(At(8, 3), kMark);
    EXPECT_EQ(At(4, 6), kMark);
}

TEST_F(PortTest, CrossDrawsBothDiagonalsInsideTheFrame)
{
    port.BeginDraw();
    port.DrawCross({0, 10, 0, 10});
    port.EndDraw();
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(At(i, i), kBlack) << i;
        EXPECT_EQ(At(i, 9 - i), kBlack) << i;
    }
    // This pixel is on neither diagonal, as 3 differs from 5 and 3 + 5 is not 9. White instead of
    // the marker shows that the inside is cleared.
    EXPECT_EQ(At(3, 5), kWhite);
    EXPECT_EQ(At(10, 10), kMark);
}

// Records the frames the drawing helpers ask for.
class FrameRecorder : public GUI {
public:
    using GUI::GUI;
    using GUI::FrameRect;
    std::vector<Rect> frames;
    void FrameRect(const Rect& rect) override
    {
        frames.push_back(rect);
        GUI::FrameRect(rect);
    }
};

TEST(PortHandles, EightSquaresInTheirOrder)
{
    FrameRecorder port(nullptr, nullptr, nullptr);
    port.DrawHandles({0, 100, 0, 60});
    // The outline comes first and the eight squares follow. The assertion stops the test before a
    // shorter list is indexed.
    ASSERT_EQ(port.frames.size(), 9u);
    // Far corners sit at 100 - 10 = 90 and 60 - 10 = 50, and the middles at half of that, 45 and
    // 25. The corners come first, then the left, right, top and bottom middles.
    const Point corners[] = {{0, 0}, {90, 0}, {0, 50}, {90, 50}, {0, 25}, {90, 25}, {45, 0}, {45, 50}};
    EXPECT_EQ(port.frames[0].right, 100);
    for (size_t i = 0; i < 8; ++i) {
        const Rect& square = port.frames[i + 1];
        EXPECT_EQ(square.left, corners[i].x) << i;
        EXPECT_EQ(square.top, corners[i].y) << i;
        EXPECT_EQ(square.right - square.left, 10) << i;
        EXPECT_EQ(square.bottom - square.top, 10) << i;
    }
}

TEST_F(PortTest, InputIsPolledFromTheWindow)
{
    window.SetMouse(33, 44);
    window.SetButton(true);
    // The arguments are Option, Shift and Command, in that order.
    window.SetModifiers(true, false, true);
    int32_t x = 0;
    int32_t y = 0;
    port.GetMousePos(&x, &y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
    EXPECT_EQ(port.CurrentPort(), nullptr);
    EXPECT_EQ(port.Depth(), 0u);
    EXPECT_TRUE(port.IsMouseButtonDown());
    EXPECT_TRUE(port.IsOptionDown());
    EXPECT_FALSE(port.IsShiftDown());
    EXPECT_TRUE(port.IsCommandDown());

    GUI blind(nullptr, nullptr, nullptr);
    blind.GetMousePos(&x, &y);
    // Without a window the position is set to 0 rather than left at the 33 read before.
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(blind.IsMouseButtonDown());
}

TEST_F(PortTest, ClipboardHoldsOneTypedBlock)
{
    constexpr uint32_t kText = FourCharCode("TEXT");
    constexpr uint32_t kMix = FourCharCode("CVmx");
    // The first letter goes into the highest byte: 'T' is 0x54, 'E' 0x45 and 'X' 0x58.
    EXPECT_EQ(kText, 0x54455854u);
    EXPECT_EQ(port.GetClipboardSize(kText), 0u);
    char buffer[8] = {};
    EXPECT_NE(port.GetClipboard(buffer, kText), kClipboardOK);

    EXPECT_EQ(port.PutClipboard("hello", 5, kText), kClipboardOK);
    // GetClipboard takes no buffer size, so the caller has to know that the block fits before
    // copying it.
    ASSERT_EQ(port.GetClipboardSize(kText), 5u);
    EXPECT_EQ(port.GetClipboard(buffer, kText), kClipboardOK);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);

    EXPECT_EQ(port.PutClipboard("ab", 2, kMix), kClipboardOK);
    // Storing a block of another type replaces the text instead of sitting beside it.
    EXPECT_EQ(port.GetClipboardSize(kText), 0u);
    EXPECT_EQ(port.GetClipboardSize(kMix), 2u);
}

} // namespace
