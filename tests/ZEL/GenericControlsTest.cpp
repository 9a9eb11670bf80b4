// The seven generic controls: registration, how each maps the pointer to a value, and what each draws.
#include "PluginGUIFixtures.h"

#include "ZEL/BitmapControl.h"
#include "ZEL/Canvas.h"
#include "ZEL/HSlider.h"
#include "ZEL/Knob.h"
#include "ZEL/PButton.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/Slider.h"
#include "ZEL/Static.h"
#include "ZEL/TextBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;

// Fixture that builds a small view tree from layout records over an in-memory window and lends it
// a port. Tests drive it with mouse and key calls, then read window pixels, plugin parameters and
// the changes the host recorded.
class GenericControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses();
        ResetArchive();
        Log().clear();
        mPlugin.SetHost(&mHost);
        // Only the names added here can be found, so "Missing.bmp" in the tests stands for a
        // bitmap that cannot be loaded.
        AddBitmap("Green.bmp", 10, 10, kGreen);
        AddBitmap("Thumb.bmp", 12, 10, kRed);
        // Ten frames of 27 by 5 pixels, each in its own FrameColour, so the strip is 270 wide.
        AddStrip("Strip.bmp", 10, 27, 5);
        AddBitmap("Glyphs.bmp", 100, 35, kWhite);
    }
    void TearDown() override
    {
        // The port is withdrawn while the views still exist. The check is needed because a test
        // may never call Build.
        if (mGui)
            mGui->SetPort(nullptr);
        mGui.reset();
        ResetArchive();
    }

    // Builds the layout and, unless asked not to, lends it the port.
    PluginGUI& Build(const std::vector<LayoutRecord>& table, bool lend = true)
    {
        // PluginGUI is handed a bare pointer and a count, so the records are copied into a member.
        // It is declared before mGui and therefore destroyed after it.
        mTable = table;
        mGui = std::make_unique<PluginGUI>(&mPlugin, mTable.data(), static_cast<int>(mTable.size()));
        if (lend)
            mGui->SetPort(&mPort);
        return *mGui;
    }
    template <class T>
    T& ViewAt(int id)
    {
        // The id must name a view that really is a T, because the result of the cast is
        // dereferenced directly.
        return *dynamic_cast<T*>(mGui->GetView(id));
    }
    // Paints the whole tree over a white window.
    void Paint()
    {
        mWindow.Surface().Fill(0xFF);
        mGui->Paint();
    }
    // Rgb leaves out the top byte, so a pixel filled with 0xFF bytes equals kWhite.
    uint32_t Pixel(int32_t x, int32_t y) { return Rgb(mWindow.Surface(), x, y); }
    // A press on the control and a drag to (x, y) that ends with the button released.
    void DragTo(int32_t pressX, int32_t pressY, int32_t x, int32_t y)
    {
        // The press only starts the drag. TrackMouse then polls the window, finds the new position
        // with the button up, and so handles the final move and the release in one step.
        mGui->MouseButton(pressX, pressY, 0, true);
        mWindow.SetMouse(x, y);
        mWindow.SetButton(false);
        mGui->TrackMouse();
    }

    Plugin mPlugin{kParameters, kParameterCount};
    RecordingHost mHost;
    MemoryWindow mWindow{200, 200};
    GUI mPort{&mWindow, &mWindow, &mWindow};
    std::vector<LayoutRecord> mTable;
    std::unique_ptr<PluginGUI> mGui;
};

LayoutRecord Root(const char* args = "")
{
    // The numbers are the id, then left, right, top and bottom; the -1 after the class name marks
    // a view without a parent.
    return Record(0, 0, 200, 0, 200, "Canvas", -1, args, Links());
}

TEST_F(GenericControlsTest, EveryRegisteredNameMakesItsClass)
{
    struct ClassCase {
        const char* name;
        std::function<bool(View*)> is;
    };
    // View is compared by exact type because a dynamic_cast to it would succeed for every control
    // derived from it.
    const ClassCase cases[] = {
        {"View", [](View* v) { return typeid(*v) == typeid(View); }},
        {"Static", [](View* v) { return dynamic_cast<Static*>(v) != nullptr; }},
        {"BitmapControl", [](View* v) { return dynamic_cast<BitmapControl*>(v) != nullptr; }},
        {"PButton", [](View* v) { return dynamic_cast<PButton*>(v) != nullptr; }},
        {"Canvas", [](View* v) { return dynamic_cast<Canvas*>(v) != nullptr; }},
        {"HSlider", [](View* v) { return dynamic_cast<HSlider*>(v) != nullptr; }},
        {"Knob", [](View* v) { return dynamic_cast<Knob*>(v) != nullptr; }},
        {"Slider", [](View* v) { return dynamic_cast<Slider*>(v) != nullptr; }},
        {"TextBox", [](View* v) { return dynamic_cast<TextBox*>(v) != nullptr; }},
    };
    RegisterGenericControls();
    for (const ClassCase& c : cases) {
        const LayoutRecord record = Record(0, 0, 10, 0, 10, c.name, -1, "", Links());
        std::unique_ptr<View> view(View::Create(&record, nullptr));
        EXPECT_TRUE(c.is(view.get())) << c.name;
    }
}

TEST_F(GenericControlsTest, CanvasDrawsItsBitmapThenItsChildrenAndWithoutPiecesOnlyTheChildren)
{
    Build({Root(), Record(1, 20, 30, 20, 30, "Canvas", 0, "Green.bmp", Links())});
    // The 10 by 10 bitmap fills the view exactly, from 20 to 29, and the root has no bitmap, so
    // (5, 5) stays white.
    Paint();
    EXPECT_EQ(Pixel(25, 25), kGreen);
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(30, 30), kWhite) << "right and bottom edges lie outside";
    EXPECT_FALSE(mGui->IsDirty());
}

TEST_F(GenericControlsTest, BitmapControlDrawsACopyOfItsSourceUnderItsChildren)
{
    // The child at 24 to 26 is only 2 by 2 pixels, so its frame covers it completely and hides the
    // green below.
    Build({Root(), Record(1, 20, 30, 20, 30, "BitmapControl", 0, "Green.bmp", Links()),
           Record(2, 24, 26, 24, 26, "PButton", 1, "", Links()),
           Record(3, 40, 50, 40, 50, "BitmapControl", 0, "Missing.bmp", Links()),
           Record(4, 42, 46, 42, 46, "PButton", 3, "", Links())});
    Paint();
    EXPECT_EQ(Pixel(21, 21), kGreen);
    EXPECT_EQ(Pixel(24, 24), kBlack) << "the child's frame lies over the bitmap";
    EXPECT_EQ(Pixel(41, 41), kWhite);
    EXPECT_EQ(Pixel(42, 42), kBlack) << "a control without its bitmap still draws its children";
}

TEST_F(GenericControlsTest, PButtonFlipsItsShownStateOnPressesOnlyAndNeverWritesItsParameter)
{
    Build({Root(), Record(1, 20, 30, 20, 30, "PButton", 0, "Green.bmp", Links(2))});
    PButton& button = ViewAt<PButton>(1);
    EXPECT_EQ(button.GetShownValue(), 0.0f);
    // The press flips the state and the release leaves it alone; a flip on both would put it back
    // to 0.
    mGui->MouseButton(25, 25, 0, true);
    mGui->MouseButton(25, 25, 0, false);
    EXPECT_EQ(button.GetShownValue(), 1.0f);
    Paint();
    // (24, 24) lies on the diagonal of the square from 20 to 30, while (20, 25) belongs to its
    // left edge.
    EXPECT_EQ(Pixel(24, 24), kBlack) << "a cross";
    EXPECT_EQ(Pixel(20, 25), kBlack);
    mGui->MouseButton(25, 25, 0, true);
    EXPECT_EQ(button.GetShownValue(), 0.0f);
    Paint();
    EXPECT_EQ(Pixel(24, 24), kGreen) << "the frame alone, over the bitmap";
    EXPECT_EQ(Pixel(20, 25), kBlack);
    EXPECT_EQ(Pixel(29, 25), kBlack);
    // The button is linked to parameter 2, yet two flips neither change it nor reach the host.
    EXPECT_EQ(mPlugin.GetParameter(2), 0.0f);
    EXPECT_TRUE(mHost.mChanges.empty());
}

TEST_F(GenericControlsTest, KnobFramesComeFromStripWidthOverViewWidth)
{
    Build({Root(), Record(1, 10, 37, 10, 15, "Knob", 0, "Strip.bmp", Links(0)),
           Record(2, 50, 50, 10, 15, "Knob", 0, "Strip.bmp", Links(0)),
           Record(3, 60, 87, 10, 15, "Knob", 0, "Missing.bmp", Links(0))});
    // The strip is 270 wide and the view 37 - 10 = 27, which makes 10 frames. A view of width 0
    // gets 0 frames instead of a division by zero.
    EXPECT_EQ(ViewAt<Knob>(1).GetFrames(), 10);
    EXPECT_EQ(ViewAt<Knob>(2).GetFrames(), 0);
    EXPECT_EQ(ViewAt<Knob>(3).GetFrames(), 0);

    struct FrameCase {
        float value;
        uint32_t colour;
    };
    const FrameCase cases[] = {{0.0f, FrameColour(0)}, {0.55f, FrameColour(5)}, {1.0f, FrameColour(9)}};
    for (const FrameCase& c : cases) {
        mPlugin.SetParameter(0, c.value);
        Paint();
        EXPECT_EQ(Pixel(10, 10), c.colour) << c.value;
        // This is the last pixel of the view, so the chosen frame has to fill it to its far corner
        // and stop before x = 37.
        EXPECT_EQ(Pixel(36, 14), c.colour) << c.value;
        EXPECT_EQ(Pixel(37, 14), kWhite);
        EXPECT_EQ(Pixel(50, 12), kWhite) << "a knob without width draws nothing";
        EXPECT_EQ(Pixel(70, 12), kWhite) << "a knob without strip draws nothing";
    }
}

TEST_F(GenericControlsTest, KnobFrameForValue)
{
    struct Case {
        int frames;
        float value;
        int frame;
    };
    // The frame is frames * value with the fraction cut off, limited to the last frame: 31 * 0.5 =
    // 15.5 gives 15, and 10 * 1.0 = 10 gives 9. Values outside 0 to 1 are held at the ends, and no
    // frames gives 0.
    const Case cases[] = {
        {10, 0.0f, 0}, {10, 0.09f, 0}, {10, 0.1f, 1}, {10, 0.55f, 5}, {10, 0.95f, 9}, {10, 1.0f, 9},
        {31, 0.5f, 15}, {1, 1.0f, 0}, {10, 1.5f, 9}, {10, -0.5f, 0}, {0, 0.5f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Knob::FrameFor(c.frames, c.value), c.frame) << c.frames << " frames at " << c.value;
}

TEST_F(GenericControlsTest, KnobValueGrowsClockwiseFromStraightBelow)
{
    struct Case {
        int32_t x;
        int32_t y;
        float value;
    };
    // With the centre at (20, 20), below is 0, left 0.25, above 0.5 and right 0.75, with the
    // diagonals halfway between. The centre itself has no direction and gives 0.
    const Case cases[] = {
        {20, 30, 0.0f},   {10, 20, 0.25f},  {20, 10, 0.5f}, {30, 20, 0.75f},
        {10, 30, 0.125f}, {10, 10, 0.375f}, {30, 10, 0.625f}, {30, 30, 0.875f}, {20, 20, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Knob::ValueAt(20, 20, c.x, c.y), c.value) << c.x << ", " << c.y;
}

TEST_F(GenericControlsTest, KnobDragWritesThroughTheHostWhileHeldAndOnceOnRelease)
{
    Build({Root(), Record(1, 10, 30, 10, 30, "Knob", 0, "", Links(1))});
    mGui->MouseButton(20, 20, 0, true);
    mWindow.SetButton(true);
    // 15 pixels left of the centre gives the same 0.25 as 10 pixels would: the direction counts,
    // not the distance.
    mWindow.SetMouse(5, 20);
    mGui->TrackMouse();
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(1), 0.25f);
    mWindow.SetMouse(20, 0);
    mWindow.SetButton(false);
    mGui->TrackMouse();
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(1), 0.5f);
    EXPECT_FLOAT_EQ(ViewAt<Knob>(1).GetShownValue(), 0.5f);
    // Moving to what would be 0.75 after the release must not be written, so the host has seen
    // just two changes.
    mWindow.SetMouse(30, 20);
    mGui->TrackMouse();
    EXPECT_EQ(mHost.mChanges, (std::vector<int>{1, 1})) << "the drag ended with the release";
}

TEST_F(GenericControlsTest, HSliderCentresItsThumbUnderThePointer)
{
    Build({Root(), Record(1, 10, 122, 10, 20, "HSlider", 0, "Thumb.bmp", Links(0))});
    // The thumb can move by the view's width less its own, 112 - 12 = 100 pixels.
    EXPECT_EQ(ViewAt<HSlider>(1).GetTravel(), 100);
    struct Case {
        int32_t x;
        float value;
    };
    // Half the thumb, 6 pixels, is taken off first: 31 - 6 = 25 out of 100 is 0.25, and 200 - 6 =
    // 194 is held at 1.
    const Case cases[] = {{10 + 56, 0.5f}, {10 + 200, 1.0f}, {0, 0.0f}, {10 + 6, 0.0f}, {10 + 31, 0.25f}};
    for (const Case& c : cases) {
        DragTo(20, 15, c.x, 15);
        EXPECT_FLOAT_EQ(mPlugin.GetParameter(0), c.value) << c.x;
    }
    // One change per drag, even though the third and fourth cases both write 0.
    EXPECT_EQ(mHost.mChanges.size(), std::size(cases));
}

TEST_F(GenericControlsTest, HSliderDrawsItsThumbAtTheValueOverAMiddleLine)
{
    Build({Root(), Record(1, 10, 122, 10, 20, "HSlider", 0, "Thumb.bmp", Links(0))});
    mPlugin.SetParameter(0, 0.5f);
    Paint();
    // At 0.5 the thumb starts 50 pixels in and covers 50 to 61, which the two white pixels on
    // either side confirm.
    EXPECT_EQ(Pixel(10 + 50, 12), kRed);
    EXPECT_EQ(Pixel(10 + 61, 19), kRed);
    EXPECT_EQ(Pixel(10 + 49, 12), kWhite);
    EXPECT_EQ(Pixel(10 + 62, 12), kWhite);
    EXPECT_EQ(Pixel(10 + 20, 15), kBlack) << "the middle line, at half the height";
    EXPECT_EQ(Pixel(10 + 20, 14), kWhite);
    EXPECT_EQ(Pixel(10 + 111, 15), kBlack);
    mPlugin.SetParameter(0, 0.0f);
    Paint();
    EXPECT_EQ(Pixel(10, 12), kRed);
    // With the thumb back at the left end, the line shows through where the thumb was before.
    EXPECT_EQ(Pixel(10 + 60, 15), kBlack);
}

TEST_F(GenericControlsTest, HSliderWithoutThumbShowsItsBackgroundAndIgnoresDrags)
{
    // The second slider's argument splits at the line break into two pieces, and its thumb is not
    // loaded although the first piece names a known bitmap.
    Build({Root(), Record(1, 10, 122, 10, 20, "HSlider", 0, "Missing.bmp", Links(0)),
           Record(2, 10, 122, 30, 40, "HSlider", 0, "Thumb.bmp\nMore", Links(0))});
    // Without a thumb the travel is 1, not the view's width.
    EXPECT_EQ(ViewAt<HSlider>(1).GetTravel(), 1);
    DragTo(20, 15, 60, 15);
    EXPECT_TRUE(mHost.mChanges.empty());
    Paint();
    // The middle line is still drawn without a thumb, unlike in the slider with two pieces.
    EXPECT_EQ(Pixel(10 + 20, 15), kBlack);
    EXPECT_EQ(Pixel(10 + 20, 12), kWhite);
    EXPECT_EQ(Pixel(10 + 20, 35), kWhite) << "with two pieces it has no bitmaps and draws nothing";
}

TEST_F(GenericControlsTest, SliderMapsHeightFromTopToBottom)
{
    struct Case {
        int32_t y;
        float value;
    };
    // The value is the distance from the top over the height: (35 - 10) / 100 = 0.25. Positions
    // above the top or below the bottom are held at 0 and 1.
    const Case cases[] = {{35, 0.25f}, {10, 0.0f}, {110, 1.0f}, {0, 0.0f}, {150, 1.0f}, {60, 0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Slider::ValueAt(10, 110, c.y), c.value) << c.y;
    EXPECT_EQ(Slider::ValueAt(10, 10, 12), 0.0f) << "a slider without height never divides by zero";

    Build({Root(), Record(1, 10, 30, 10, 110, "Slider", 0, "", Links(3))});
    DragTo(20, 50, 20, 35);
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(3), 0.25f);
    // The press at 50 writes nothing by itself; only the release at 35 reaches the host.
    EXPECT_EQ(mHost.mChanges, std::vector<int>{3});
}

TEST_F(GenericControlsTest, SliderDrawsACrossHairAtItsValue)
{
    Build({Root(), Record(1, 10, 30, 10, 110, "Slider", 0, "Green.bmp", Links(3))});
    mPlugin.SetParameter(3, 0.25f);
    Paint();
    EXPECT_EQ(Pixel(11, 11), kGreen);
    // The line lies at 10 + 0.25 * 100 = 35.
    EXPECT_EQ(Pixel(12, 35), kBlack);
    EXPECT_EQ(Pixel(28, 35), kBlack);
    // White, since the line is one pixel thick and the bitmap, only 10 rows high, ends at 19.
    EXPECT_EQ(Pixel(12, 36), kWhite);
    EXPECT_EQ(Pixel(20, 90), kBlack) << "the line down the middle";
    EXPECT_EQ(Pixel(21, 90), kWhite);
    EXPECT_EQ(Slider::LineY(10, 110, 1.0f), 110);
    EXPECT_EQ(Slider::LineY(10, 110, 0.0f), 10);
    // Such a value is far beyond an int, and converting it unlimited would be undefined, so it has
    // to be held at the bottom edge first.
    EXPECT_EQ(Slider::LineY(10, 110, 1e30f), 110);
}

// Adds helpers for a tree whose view 1 is a text box, 100 by 12 pixels at (20, 20).
class TextBoxTest : public GenericControlsTest {
protected:
    TextBox& Box() { return ViewAt<TextBox>(1); }
    // Unbound, it keeps the text it starts with. (A named constant: clang 14 rejects a consteval call as a
    // default argument.)
    static constexpr LayoutLinks kUnbound = Links();
    void BuildBox(const char* args = "Glyphs.bmp", LayoutLinks links = kUnbound)
    {
        Build({Root(), Record(1, 20, 120, 20, 32, "TextBox", 0, args, links)});
    }
    void Focus()
    {
        // The button is pressed but not released, because the release would take the focus away
        // again.
        mGui->MouseButton(30, 25, 0, true);
        // A failed assertion in a helper leaves only the helper, so the calling test would still
        // go on.
        ASSERT_TRUE(Box().HasFocus());
    }
    void Type(const std::vector<int>& keys)
    {
        for (int key : keys)
            mGui->Key(key, 0);
    }
    std::string ParameterText()
    {
        // Reads the text from the parameter itself, so a test compares the box with the same
        // formatting instead of a fixed string.
        char text[kTextBoxChars] = {};
        mPlugin.GetParameterObject(1)->GetValueText(text, sizeof text);
        return text;
    }
};

TEST_F(TextBoxTest, StartsWithTheFormatFilledWithZeroAndFollowsItsParameterWhileUnfocused)
{
    Build({Root(), Record(1, 20, 120, 20, 32, "TextBox", 0, "Glyphs.bmp", Links(1)),
           Record(2, 20, 120, 40, 52, "TextBox", 0, "Missing.bmp", Links())},
          false);
    // No port has been lent yet, so this is still the starting text; the parameter's own text
    // appears once SetPort is called.
    EXPECT_STREQ(Box().GetText(), "Val=0.000000");
    EXPECT_EQ(Box().GetLength(), 12);
    EXPECT_EQ(Box().GetCursor(), 0);
    EXPECT_STREQ(ViewAt<TextBox>(2).GetText(), "");

    mGui->SetPort(&mPort);
    EXPECT_EQ(Box().GetText(), ParameterText());
    mPlugin.SetParameterReal(1, -20.0f);
    EXPECT_EQ(Box().GetText(), ParameterText());
    Focus();
    // The change arrives while the box has the focus, and must not overwrite what the user is
    // typing.
    mPlugin.SetParameterReal(1, -30.0f);
    EXPECT_NE(Box().GetText(), ParameterText()) << "focused, it keeps what it shows";
    mGui->MouseButton(30, 25, 0, false);
    EXPECT_FALSE(Box().HasFocus()) << "the release that follows unfocuses it";
}

TEST_F(TextBoxTest, KeysEditAtTheCursorAndNothingIsWrittenBack)
{
    struct KeyCase {
        const char* name;
        std::vector<int> keys;
        bool command;
        const char* text;
        int cursor;
    };
    // The cursor starts at 0 in the 12 characters of "Val=0.000000". For "type inside", End and
    // Left put it at 11, so the 7 goes before the last 0 and the cursor moves on to 12.
    const KeyCase cases[] = {
        {"backspace at 0", {kKeyBackspace}, false, "Val=0.000000", 0},
        {"delete at 0", {kKeyDelete}, false, "Val=0.000000", 0},
        {"delete at the end", {kKeyEnd, kKeyDelete}, false, "Val=0.000000", 12},
        {"backspace at the end", {kKeyEnd, kKeyBackspace}, false, "Val=0.00000", 11},
        {"delete inside", {kKeyRight, kKeyRight, kKeyDelete}, false, "Va=0.000000", 2},
        {"type at 0", {'X'}, false, "XVal=0.000000", 1},
        {"type inside", {kKeyEnd, kKeyLeft, '7'}, false, "Val=0.0000070", 12},
        {"left stops at 0", {kKeyRight, kKeyLeft, kKeyLeft}, false, "Val=0.000000", 0},
        {"right stops at the end", {kKeyEnd, kKeyRight}, false, "Val=0.000000", 12},
        {"home", {kKeyEnd, kKeyHome}, false, "Val=0.000000", 0},
        {"right with Command jumps", {kKeyRight}, true, "Val=0.000000", 12},
        {"left with Command jumps", {kKeyEnd, kKeyLeft}, true, "Val=0.000000", 0},
        {"other codes do nothing", {200, 9, 0}, false, "Val=0.000000", 0},
    };
    for (const KeyCase& c : cases) {
        // A new box for each case, so that edits and cursor do not carry over.
        BuildBox();
        Focus();
        // The modifiers are polled from the window, not passed with the key, so they must be set
        // before typing and cleared before the next case.
        mWindow.SetModifiers(false, false, c.command);
        Type(c.keys);
        mWindow.SetModifiers(false, false, false);
        EXPECT_STREQ(Box().GetText(), c.text) << c.name;
        EXPECT_EQ(Box().GetCursor(), c.cursor) << c.name;
        EXPECT_EQ(Box().GetLength(), static_cast<int>(std::strlen(c.text))) << c.name;
        EXPECT_TRUE(Box().HasFocus()) << c.name;
    }
    mWindow.SetModifiers(true, false, false);
    Type({kKeyRight});
    // The last case left the cursor at 0, so one step would give 1 and only a jump gives 12.
    EXPECT_EQ(Box().GetCursor(), 12) << "Option jumps too";
    EXPECT_TRUE(mHost.mChanges.empty());
}

TEST_F(TextBoxTest, ReturnKeepsTheEditsAndEscapeRestoresTheParameterText)
{
    BuildBox("Glyphs.bmp", Links(1));
    // A copy is taken because the box's text changes with the typing below.
    const std::string shown = Box().GetText();
    Focus();
    Type({'A', 'B', kKeyReturn});
    EXPECT_FALSE(Box().HasFocus());
    // The letters go in front because the cursor starts at 0. Return gives up the focus and leaves
    // the parameter at -10.
    EXPECT_EQ(Box().GetText(), "AB" + shown);
    Focus();
    Type({'C', kKeyEscape});
    EXPECT_FALSE(Box().HasFocus());
    EXPECT_EQ(Box().GetText(), ParameterText());
    EXPECT_TRUE(mHost.mChanges.empty());
    EXPECT_FLOAT_EQ(mPlugin.GetParameterReal(1), -10.0f);
}

TEST_F(TextBoxTest, HoldsAtMost255Characters)
{
    BuildBox();
    Focus();
    // 12 characters are there already, so 255 - 12 = 243 fit and the other 57 are dropped.
    Type(std::vector<int>(300, 'a'));
    EXPECT_EQ(Box().GetLength(), 255);
    EXPECT_EQ(Box().GetCursor(), 243);
    EXPECT_EQ(std::string(Box().GetText()).substr(243), "Val=0.000000");
    // Backspace makes room for one character, so 'b' goes in and 'c' is dropped. That leaves 242
    // times 'a', then 'b', and position 241 holds the last 'a'.
    Type({kKeyBackspace, 'b', 'c'});
    EXPECT_EQ(Box().GetLength(), 255);
    EXPECT_EQ(std::string(Box().GetText()).substr(241), "ab" "Val=0.000000");
}

TEST_F(TextBoxTest, DrawsBlackOnWhiteWhileFocusedAndWhiteOnBlackOtherwiseWithTheCursorLine)
{
    BuildBox();
    Paint();
    // The twelve glyphs take 12 * 6 = 72 pixels, so 90 is past the text and shows the background.
    EXPECT_EQ(Pixel(20 + 90, 30), kBlack) << "unfocused background";
    EXPECT_EQ(Pixel(20 + 2, 22), kWhite) << "unfocused glyph";
    EXPECT_EQ(Pixel(19, 25), kBlack) << "cursor at 0 runs one pixel left of the text";
    Focus();
    Type({kKeyRight, kKeyRight});
    Paint();
    EXPECT_EQ(Pixel(20 + 90, 30), kWhite) << "focused background";
    // The font's blend of full ink to black lands one step above it.
    EXPECT_EQ(Pixel(20 + 2, 22) & 0xF0F0F0u, kBlack) << "focused glyph";
    // Each glyph of the all-ink font is its 5-pixel cell plus a gap: two glyphs end at 12.
    EXPECT_EQ(Pixel(20 + 11, 30), kBlack) << "cursor line";
    // Row 31 is the last one of the box, which ends before 32, so the cursor line reaches down to
    // its edge.
    EXPECT_EQ(Pixel(20 + 11, 31), kBlack);

    mGui.reset();
    BuildBox("Missing.bmp");
    Paint();
    // An unfocused box with glyphs is black here, so white means that not even the background was
    // drawn.
    EXPECT_EQ(Pixel(20 + 90, 30), kWhite) << "without glyphs nothing is drawn";
}

} // namespace
