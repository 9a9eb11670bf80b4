/*
 * Builds Static text views from argument lists, draws them into a window held in memory and reads
 * back single pixels. The number of arguments picks the form: font and text, an optional
 * justification before the text, and a mask and background for blended text. The fixture supplies
 * the images through FakeOwner and gives the letter X a known shape, so text positions and blended
 * colours can be worked out by hand. Drawing goes between BeginDraw and EndDraw on the port.
 */
#include "ZEL/Bitmap.h"
#include "ZEL/Font.h"
#include "ZEL/GUI.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/Static.h"
#include "ZelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zeltest::FakeOwner;

namespace {

constexpr uint32_t kInk = 0x00FFFFFF;

class StaticTest : public testing::Test {
protected:
    FakeOwner owner;
    // The sheet holds 20 by 5 cells of 7 by 7 pixels. 'X' is 88, and 88 - 32 = 56 = 2 * 20 + 16.
    Bitmap glyphs{140, 35};
    Bitmap mask{140, 35};
    std::unique_ptr<Bitmap> background = zeltest::Solid(200, 100, 0x00204060);
    // The rectangle goes from 10 to 107 and from 20 to 28, so it is 97 wide and 8 high. The text
    // positions expected below follow from that width.
    LayoutRecord record = zeltest::MakeRecord(3, 10, 107, 20, 28, "Static");
    MemoryWindow window{200, 100};
    GUI port{&window, &window, &window};

    void SetUp() override
    {
        // 'X' (cell 56: column 16, row 2) is inked in its column 3 only: width 4, advance 5.
        for (int y = 0; y < 7; ++y) {
            glyphs.SetPixel(16 * 7 + 3, 2 * 7 + y, kInk);
            mask.SetPixel(16 * 7 + 3, 2 * 7 + y, 0x00FFFFFF);
        }
        // Two marker pixels, one under the first glyph and one clear of it, show which part of the
        // background the view takes and where blending touches it.
        background->SetPixel(10, 20, 0x00ABCDEF);
        background->SetPixel(20, 21, 0x00ABCDEF);
        owner.bitmaps["font.bmp"] = &glyphs;
        owner.bitmaps["FontMask.bmp"] = &mask;
        owner.bitmaps["Background.bmp"] = background.get();
        // Each byte becomes 0x77, so a pixel the view never drew reads 0x77777777.
        window.Surface().Fill(0x77);
    }

    // Arguments as the layout tables hand them: pointers into one line-separated text.
    std::unique_ptr<Static> Make(const std::string& args)
    {
        // The text is kept in a member so that the pointers stay valid after this call, until the
        // next Make replaces it. No newline is turned into a zero: each argument runs on into the
        // following lines, and the view has to stop at the line end itself.
        mArgs = args;
        std::vector<const char*> pieces = {mArgs.c_str()};
        for (size_t i = 0; i < mArgs.size(); ++i)
            if (mArgs[i] == '\n')
                pieces.push_back(mArgs.c_str() + i + 1);
        auto view = std::make_unique<Static>(&record, &owner);
        view->Init(pieces.data(), int(pieces.size()));
        return view;
    }

private:
    std::string mArgs;
};

TEST_F(StaticTest, FiveArgumentsBlendOverTheBackgroundPiece)
{
    auto view = Make("font.bmp\nFontMask.bmp\nBackground.bmp\nJUSTIFY_LEFT\ndummy text");
    EXPECT_TRUE(view->IsAlpha());
    EXPECT_NE(dynamic_cast<AlphaFont*>(view->GetFont()), nullptr);
    EXPECT_EQ(view->GetJustification(), kJustifyLeft);
    EXPECT_STREQ(view->GetText(), "dummy text");
    EXPECT_STREQ(view->GetLabel(), "dummy text");
    EXPECT_EQ(view->GetFont()->GetCharWidth('X'), 5);

    view->SetText("X");
    port.BeginDraw();
    view->Draw(&port);
    port.EndDraw();
    EXPECT_FALSE(view->IsDirty());
    EXPECT_EQ(window.Surface().GetPixel(20, 21), 0x00ABCDEFu) << "the background piece is the view's own";
    // The glyph covers columns 10 to 13, and its blank ones still scale the background: 0xAB is
    // 171, and 171 * 255 / 256 = 170, or 0xAA. Column 14 is the gap before the next letter and
    // keeps its exact colour.
    EXPECT_EQ(window.Surface().GetPixel(10, 20), 0x00AACCEEu) << "blank glyph columns scale by 255/256";
    EXPECT_EQ(window.Surface().GetPixel(14, 20), 0x00204060u);
    EXPECT_EQ(window.Surface().GetPixel(13, 20), 0x00FEFEFEu) << "the glyph blended through the mask";
    EXPECT_EQ(window.Surface().GetPixel(106, 27), 0x00204060u);
    EXPECT_EQ(window.Surface().GetPixel(107, 27), 0x77777777u);
}

TEST_F(StaticTest, JustificationPlacesTheText)
{
    struct Case {
        const char* keyword;
        int justification;
        int32_t x;
    };
    // Four letters with an advance of 5 take 20 of the 97 pixels. The remaining 77 are the
    // right-hand position, and half of them, rounded down, is the centred one. An unknown keyword,
    // such as the other spelling of centre, falls back to left.
    const Case cases[] = {
        {"JUSTIFY_LEFT", kJustifyLeft, 0},
        {"JUSTIFY_CENTRE", kJustifyCentre, 38},
        {"JUSTIFY_RIGHT", kJustifyRight, 77},
        {"JUSTIFY_CENTER", kJustifyLeft, 0},
        {"", kJustifyLeft, 0},
    };
    for (const Case& c : cases) {
        auto view = Make(std::string("font.bmp\n") + c.keyword + "\nXXXX");
        EXPECT_EQ(view->GetJustification(), c.justification) << c.keyword;
        EXPECT_EQ(view->GetTextX(), c.x) << c.keyword;
        EXPECT_FALSE(view->IsAlpha());
    }
}

TEST_F(StaticTest, SetTextRealignsAndKeepsTheLabel)
{
    auto view = Make("font.bmp\nJUSTIFY_RIGHT\nXX");
    // Two letters take 10 pixels, so the text starts at 97 - 10 = 87.
    EXPECT_EQ(view->GetTextX(), 87);
    port.BeginDraw();
    // Drawing clears the dirty flag, so the flag seen further down can only come from SetText.
    view->Draw(&port);
    port.EndDraw();
    view->SetText("XXXX");
    EXPECT_EQ(view->GetTextX(), 77);
    EXPECT_TRUE(view->IsDirty());
    EXPECT_STREQ(view->GetLabel(), "XX");
    EXPECT_STREQ(view->SetLabel("name"), "name");
    EXPECT_STREQ(view->GetLabel(), "name");
}

TEST_F(StaticTest, OpaqueFormDrawsOnBlackOverTheWholeRectangle)
{
    auto view = Make("font.bmp\nX");
    port.BeginDraw();
    view->Draw(&port);
    port.EndDraw();
    // The text starts at the view's left edge, 10, and the inked column of X is 3, hence 13.
    EXPECT_EQ(window.Surface().GetPixel(13, 20), kInk);
    EXPECT_EQ(window.Surface().GetPixel(10, 20), 0u);
    EXPECT_EQ(window.Surface().GetPixel(106, 27), 0u);
    EXPECT_EQ(window.Surface().GetPixel(9, 20), 0x77777777u);
}

TEST_F(StaticTest, BoundViewShowsTheParameterText)
{
    auto view = Make("font.bmp\nJUSTIFY_CENTRE\n");
    owner.valueText = "XXXX";
    // Index 1 leaves the text alone; index 0 makes the view fetch the value text from its owner
    // and centre it again.
    view->ParameterChanged(1);
    EXPECT_STREQ(view->GetText(), "");
    view->ParameterChanged(0);
    EXPECT_STREQ(view->GetText(), "XXXX");
    EXPECT_EQ(view->GetTextX(), 38);
}

TEST_F(StaticTest, LongTextsAreCutTo255Characters)
{
    // The limit holds on both ways in, the argument list and SetText.
    auto view = Make("font.bmp\n" + std::string(300, 'X'));
    EXPECT_EQ(std::string(view->GetText()).size(), 255u);
    view->SetText(std::string(400, 'y').c_str());
    EXPECT_EQ(std::string(view->GetText()).size(), 255u);
}

TEST_F(StaticTest, MissingImagesDrawNoTextAndOddArgumentCountsNothing)
{
    // With no images to find, the view still creates its font and can be drawn; the letter then
    // leaves black where its ink would be.
    owner.bitmaps.clear();
    auto view = Make("font.bmp\nFontMask.bmp\nBackground.bmp\nXXXX");
    ASSERT_NE(view->GetFont(), nullptr);
    port.BeginDraw();
    view->Draw(&port);
    port.EndDraw();
    EXPECT_EQ(window.Surface().GetPixel(13, 20), 0u);

    auto alone = Make("font.bmp");
    EXPECT_STREQ(alone->GetText(), "");
    // Six arguments match no form, so there is no font, and Draw returns with the view still
    // dirty.
    auto tooMany = Make("a\nb\nc\nd\ne\nf");
    EXPECT_EQ(tooMany->GetFont(), nullptr);
    tooMany->Draw(&port);
    EXPECT_TRUE(tooMany->IsDirty());
}

} // namespace
