/*
 * Checks the helpers that skinned controls share, from reading their arguments to drawing, mouse
 * tracking and linked parameters. The early tests call plain functions with tables of inputs,
 * chosen mostly at the limits: null, empty, out of range, NaN and infinity. The picture tests cut
 * a piece from a background whose pixels encode their own position, then lay art over it through a
 * mask. The mouse tests move the pointer of an in-memory window and ask a port about it. The last
 * group builds a small panel of nested views, because links, gangs and parent buffers need a real
 * view tree and plugin.
 */
#include "controls/cvSkin.h"

#include "ZEL/View.h"
#include "controls/cvAlphaCanvas.h"
#include "cvSkinTestFakes.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using cvtest::Panel;
using cvtest::Record;

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// A piece is cut at a newline or carriage return, so a name can be read straight from a longer
// argument string. Null reads as empty, like a string that begins with a control byte.
TEST(cvSkinArguments, PiecesEndAtTheirFirstControlByte)
{
    EXPECT_EQ(cvSkin::Piece("Background.bmp\nKnobMask.bmp"), "Background.bmp");
    EXPECT_EQ(cvSkin::Piece("Mask.bmp\r"), "Mask.bmp");
    EXPECT_EQ(cvSkin::Piece("\n"), "");
    EXPECT_EQ(cvSkin::Piece(nullptr), "");
}

TEST(cvSkinArguments, ArgumentsOutsideTheListReadAsAbsent)
{
    // The count decides, not the array: with a count of 2, index 2 is absent although a third
    // string is there. A negative index and a null list are absent too.
    const char* const argv[] = {"Cover.bmp", "Mask.bmp", "Bg.bmp"};
    const struct {
        const char* const* argv;
        int argc;
        int index;
        const char* expected;
    } cases[] = {
        {argv, 3, 0, "Cover.bmp"}, {argv, 3, 2, "Bg.bmp"}, {argv, 3, 3, nullptr}, {argv, 2, 2, nullptr},
        {argv, 3, -1, nullptr},    {argv, 0, 0, nullptr},  {nullptr, 3, 0, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::Arg(c.argv, c.argc, c.index), c.expected) << c.argc << ", " << c.index;
}

TEST(cvSkinArguments, IntegersReadUpToTheFirstCharacterThatCannotBelong)
{
    // Text with no leading number reads as 0, and a lone minus sign does too. Numbers too large
    // for 32 bits stop at the nearest limit instead of wrapping.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"12\n34", 12}, {"0", 0},      {"-3abc", -3},          {"abc", 0},        {"", 0},
        {" 7", 7},      {"+5", 5},     {"4.9", 4},             {"99999999999", kIntMax},
        {"-99999999999", kIntMin},     {"2147483647", kIntMax}, {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::ReadInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(cvSkinArguments, FloatsReadUpToTheFirstCharacterThatCannotBelong)
{
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"0", 0.0f}, {"1", 1.0f}, {"0.25\nx", 0.25f}, {"-0.5dB", -0.5f}, {"1e1", 10.0f},
        {"x1", 0.0f}, {"", 0.0f}, {" .5", 0.5f},      {"+2", 2.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::ReadFloat(c.text), c.expected) << '"' << c.text << '"';
    // Unlike the integer reader, this one does not stop at the largest finite value: 1e99 is
    // beyond a float and becomes infinity, so callers may receive it.
    EXPECT_TRUE(std::isinf(cvSkin::ReadFloat("1e99")));
}

// Just one character is read, so "12" gives 1 and an index written this way cannot go above 9.
TEST(cvSkinArguments, OneDigitIndexIsTheFirstCharacterAlone)
{
    EXPECT_EQ(cvSkin::ReadDigit("3\nmore"), 3);
    EXPECT_EQ(cvSkin::ReadDigit("0"), 0);
    EXPECT_EQ(cvSkin::ReadDigit("12"), 1);
}

TEST(cvSkinNumbers, TruncationCutsTowardZeroAndNeverOverflows)
{
    // Converting a float outside the int32_t range, or NaN, is undefined in C++, so those values
    // need an answer before any cast: the nearest limit, or 0 for NaN.
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        {3.9f, 3},
        {-3.9f, -3},
        {0.999f, 0},
        {1e10f, kIntMax},
        {-1e10f, kIntMin},
        {std::numeric_limits<float>::infinity(), kIntMax},
        {-std::numeric_limits<float>::infinity(), kIntMin},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::Trunc(c.value), c.expected) << c.value;
}

// NaN compares unequal to zero and so counts as on, while negative zero compares equal and is off.
TEST(cvSkinNumbers, SwitchesAreOnUnlessExactlyZeroAndNaNIsOn)
{
    EXPECT_FALSE(cvSkin::IsOn(0.0f));
    EXPECT_FALSE(cvSkin::IsOn(-0.0f));
    EXPECT_TRUE(cvSkin::IsOn(0.001f));
    EXPECT_TRUE(cvSkin::IsOn(-1.0f));
    EXPECT_TRUE(cvSkin::IsOn(std::nanf("")));
}

TEST(cvSkinInputGroups, GroupIsTheTruncatedValueKeptToTheFourGroups)
{
    // The fraction is cut, not rounded, so 1.9 is group 1. The result is then kept within 0 to 3,
    // which makes it usable as an index: 7 gives 3, and -1 and NaN give 0.
    const struct {
        float real;
        int expected;
    } cases[] = {
        {0.0f, 0}, {1.0f, 1}, {1.9f, 1}, {2.0f, 2}, {3.0f, 3}, {3.5f, 3}, {7.0f, 3}, {-1.0f, 0}, {std::nanf(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvSkin::NearestGroup(c.real), c.expected) << c.real;
}

// The link is group * stride + offset: group 3 with stride 2 and offset 1 gives 7, and with stride
// 3 and offset 3 gives 12.
TEST(cvSkinInputGroups, GroupLinksFollowTheControlsStride)
{
    EXPECT_EQ(cvSkin::GroupLink(0, 2, 1), 1);
    EXPECT_EQ(cvSkin::GroupLink(3, 2, 1), 7);
    EXPECT_EQ(cvSkin::GroupLink(3, 2, 2), 8);
    EXPECT_EQ(cvSkin::GroupLink(2, 3, 1), 7);
    EXPECT_EQ(cvSkin::GroupLink(3, 3, 3), 12);
    EXPECT_EQ(cvSkin::GroupLink(1, 1, 1), 2);
}

// The background is larger than 256 pixels each way, and Place keeps only the low byte of x and y,
// so colours repeat every 256. Position (626, 36) gives 0x722440, since 626 - 512 = 114 = 0x72.
class cvSkinPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBackground = std::make_unique<Bitmap>(704, 394);
        for (int y = 0; y < 394; ++y)
            for (int x = 0; x < 704; ++x)
                mBackground->SetPixel(x, y, cvtest::Place(x, y));
    }
    std::unique_ptr<Bitmap> mBackground;
};

TEST_F(cvSkinPieces, PieceHoldsTheBackgroundUnderTheControl)
{
    // The size is 681 - 626 = 55 by 89 - 36 = 53. The piece's own (0, 0) is the background's (626,
    // 36), so its last pixel (54, 52) is (680, 88).
    auto piece = cvSkin::MakePiece(mBackground.get(), Rect{626, 681, 36, 89});
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->GetWidth(), 55);
    EXPECT_EQ(piece->GetHeight(), 53);
    EXPECT_EQ(cvtest::Rgb(*piece, 0, 0), cvtest::Place(626, 36));
    EXPECT_EQ(cvtest::Rgb(*piece, 54, 52), cvtest::Place(680, 88));
    EXPECT_EQ(cvtest::Rgb(*piece, 10, 3), cvtest::Place(636, 39));
}

TEST_F(cvSkinPieces, PieceWithoutBackgroundIsMadeBlank)
{
    // The size comes from the rectangle alone, so a control without a background still gets a
    // valid bitmap to draw.
    auto piece = cvSkin::MakePiece(nullptr, Rect{626, 681, 36, 89});
    ASSERT_TRUE(piece);
    EXPECT_TRUE(piece->IsValid());
    EXPECT_EQ(piece->GetWidth(), 55);
    EXPECT_EQ(piece->GetHeight(), 53);
}

TEST_F(cvSkinPieces, ComposedPictureLaysArtOverThePieceThroughItsMask)
{
    auto piece = cvSkin::MakePiece(mBackground.get(), Rect{100, 104, 10, 12});
    Bitmap art(4, 2);
    Bitmap mask(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) {
            art.SetPixel(x, y, 0xFFFFFF);
            // The left two columns are fully open and the right two fully closed, so one picture
            // shows both ends of the blend.
            mask.SetPixel(x, y, x < 2 ? 0xFFFFFF : 0x000000);
        }
    auto picture = cvSkin::Compose(piece.get(), &art, &mask);
    ASSERT_TRUE(picture);
    // 255 * 255 / 256 rounds down: art through a full mask is one step below white.
    EXPECT_EQ(cvtest::Rgb(*picture, 0, 0), 0xFEFEFEu);
    EXPECT_EQ(cvtest::Rgb(*picture, 1, 1), 0xFEFEFEu);
    // A zero mask keeps the piece, at 255/256 of its level: (0x66, 0x0A, 0x40) of place (102, 10).
    EXPECT_EQ(cvtest::Rgb(*picture, 2, 0), 0x65093Fu);
    EXPECT_EQ(cvtest::Rgb(*piece, 0, 0), cvtest::Place(100, 10)) << "the piece itself is left as it was";
}

TEST_F(cvSkinPieces, ComposeWithoutArtOrPieceDrawsNothingOfIt)
{
    // Art counts only together with a mask. Without either, the result is a plain copy of the
    // piece at full level, not the 255/256 of a blend. Without a piece there is nothing to build
    // on and the result is null.
    auto piece = cvSkin::MakePiece(mBackground.get(), Rect{5, 7, 5, 7});
    auto plain = cvSkin::Compose(piece.get(), nullptr, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(cvtest::Rgb(*plain, 1, 1), cvtest::Place(6, 6));
    Bitmap art(2, 2);
    auto noMask = cvSkin::Compose(piece.get(), &art, nullptr);
    ASSERT_TRUE(noMask);
    EXPECT_EQ(cvtest::Rgb(*noMask, 0, 0), cvtest::Place(5, 5));
    EXPECT_EQ(cvSkin::Compose(nullptr, &art, &art), nullptr);
}

TEST(cvSkinMouse, ReleaseInsideCountsAllFourEdges)
{
    MemoryWindow window(64, 64);
    GUI port(&window, &window, &window);
    // Left 10, right 20, top 30, bottom 40. The test is inclusive on every side, so x = 20 and y =
    // 40 are inside, and 21 and 41 are the first misses.
    View view(Rect{10, 20, 30, 40}, nullptr);
    const struct {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {10, 30, true}, {20, 40, true}, {15, 35, true}, {20, 30, true}, {9, 30, false},
        {21, 35, false}, {15, 29, false}, {15, 41, false},
    };
    for (const auto& c : cases) {
        window.SetMouse(c.x, c.y);
        EXPECT_EQ(cvSkin::PointerInside(view, &port), c.inside) << c.x << "," << c.y;
    }
    // With no port there is no pointer to ask for, and that counts as outside.
    EXPECT_FALSE(cvSkin::PointerInside(view, nullptr));
}

TEST(cvSkinMouse, DragStepStartsOnlyWhenThePointerHasMoved)
{
    MemoryWindow window(64, 64);
    GUI port(&window, &window, &window);
    int32_t lastX = 5;
    int32_t lastY = 7;
    int32_t fromX = -1;
    int32_t fromY = -1;
    window.SetMouse(5, 7);
    // The pointer is where it was last seen, so no step begins and the from values keep their -1.
    EXPECT_FALSE(cvSkin::PointerMoved(&port, &lastX, &lastY, &fromX, &fromY));
    EXPECT_EQ(fromX, -1);
    window.SetMouse(5, 9);
    // A move hands the old position to the from values and then stores the new one as last, so the
    // caller has both ends of the step: (5, 7) to (5, 9).
    EXPECT_TRUE(cvSkin::PointerMoved(&port, &lastX, &lastY, &fromX, &fromY));
    EXPECT_EQ(fromX, 5);
    EXPECT_EQ(fromY, 7);
    EXPECT_EQ(lastX, 5);
    EXPECT_EQ(lastY, 9);
    // The last position was moved on by the call before, so the same pointer place is no longer a
    // move. The from pointers may be left out.
    EXPECT_FALSE(cvSkin::PointerMoved(&port, &lastX, &lastY));
    EXPECT_FALSE(cvSkin::PointerMoved(nullptr, &lastX, &lastY));
}

// Gives the link helpers a real view tree to work on. Ids are positions in the table, with the
// root as 0, and the number after the class name is the parent's id.
class cvSkinLinks : public ::testing::Test {
protected:
    // Record 1: a strip canvas; record 2: a plain view inside it bound like an output knob; record 3: a
    // plain view bound like an input control; record 4: a plain view inside a plain view.
    Panel mPanel{200, 100,
                 {
                     Record(1, {20, 80, 10, 60}, "cvAlphaCanvas", 0, "NoSuch.bmp\n", Links()),
                     Record(2, {34, 61, 21, 46}, "View", 1, "",
                            Links(Param::kOutputLevel12, Param::kOutputLevel34, Param::kOutputLevel56,
                                  Param::kOutputLevel78, Param::kLinkOutputLevels, Param::kHardwareControl12)),
                     Record(3, {100, 120, 0, 20}, "View", 0, "",
                            Links(Param::kInputMixGroup, Param::kInput1MixPan, Param::kLinkInputs12)),
                     Record(4, {105, 110, 5, 10}, "View", 3, "", Links()),
                 }};
};

TEST_F(cvSkinLinks, MouseOverNameComesFromTheRequestedLink)
{
    char name[64] = "untouched";
    cvSkin::LinkParameterName(*mPanel.mGUI->GetView(3), 1, name, sizeof name);
    EXPECT_STREQ(name, "Input 1 Mix Pan");
    // The first call overwrote the buffer, so it is filled again. An index past the view's three
    // links, or a negative one, must leave the text alone, so callers have to set a starting text
    // themselves.
    std::snprintf(name, sizeof name, "untouched");
    cvSkin::LinkParameterName(*mPanel.mGUI->GetView(3), 3, name, sizeof name);
    EXPECT_STREQ(name, "untouched");
    cvSkin::LinkParameterName(*mPanel.mGUI->GetView(3), -1, name, sizeof name);
    EXPECT_STREQ(name, "untouched");
}

TEST_F(cvSkinLinks, GangPullsToTheLowestAndWritesTheOtherThreeInOrder)
{
    Plugin& plugin = mPanel.mPlugin;
    plugin.SetParameter(Param::kOutputLevel34, 0.6f);
    plugin.SetParameter(Param::kOutputLevel56, 0.9f);
    plugin.SetParameter(Param::kOutputLevel78, 0.7f);
    // The value passed in stands for the knob's own level and is compared with the other three,
    // 0.6, 0.9 and 0.7. So 0.8 is pulled down to 0.6, while 0.5 is already the lowest and stays.
    EXPECT_FLOAT_EQ(cvSkin::GangMinimum(mPanel.mGUI.get(), 2, 0.8f), 0.6f);
    EXPECT_FLOAT_EQ(cvSkin::GangMinimum(mPanel.mGUI.get(), 2, 0.5f), 0.5f);
    // Forgets the changes made while setting up, so the list below holds only what WriteGang
    // sends.
    mPanel.mHost.mChanges.clear();
    cvSkin::WriteGang(mPanel.mGUI.get(), 2, 0.25f);
    EXPECT_EQ(mPanel.mHost.mChanges, (std::vector<int>{21, 22, 23}));
    EXPECT_FLOAT_EQ(plugin.GetParameter(Param::kOutputLevel78), 0.25f);
    // The view's first link is not written and keeps its 1.0. Writing the knob's own level is left
    // to the caller.
    EXPECT_FLOAT_EQ(plugin.GetParameter(Param::kOutputLevel12), 1.0f);
}

TEST_F(cvSkinLinks, AlphaChildrenFindTheirOffsetAndTheStripBuffer)
{
    const View& knob = *mPanel.mGUI->GetView(2);
    // The offset is the view's corner less its parent's: 34 - 20 = 14 and 21 - 10 = 11. It turns
    // window coordinates into places in the parent's buffer.
    const Point offset = cvSkin::OffsetInParent(knob);
    EXPECT_EQ(offset.x, 14);
    EXPECT_EQ(offset.y, 11);
    Bitmap* buffer = cvSkin::ParentBuffer(knob);
    ASSERT_NE(buffer, nullptr);
    // The helper returns the canvas's own buffer, not a copy, so what a child draws there lands in
    // the strip. Its width is the strip's, 80 - 20 = 60.
    EXPECT_EQ(buffer, mPanel.As<cvAlphaCanvas>(1)->GetBuffer());
    EXPECT_EQ(buffer->GetWidth(), 60);
    // The parent here is a plain view without a buffer, so the answer is null and callers must
    // check for it.
    EXPECT_EQ(cvSkin::ParentBuffer(*mPanel.mGUI->GetView(4)), nullptr);
    // A view with no parent gets a zero offset, not its own corner at (5, 7).
    const Point none = cvSkin::OffsetInParent(View(Rect{5, 6, 7, 8}, nullptr));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

} // namespace
