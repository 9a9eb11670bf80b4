// The windows' rules that need no display: layout choice, hand-over placement, the About text and the
// log preference.
#include "app/wx/MyFrame.h"
#include "app/wx/Preferences.h"

#include <gtest/gtest.h>

namespace {

// 96000 itself still follows the shrink value, 176400 no longer does. Half shrunk already gives
// the compact layout, and a rate of 0 is treated like a low one.
TEST(WindowRulesTest, TheHighRateLayoutWinsAboveNinetySixKilohertzWhateverShrinkModeSays)
{
    struct Case {
        int rate;
        float shrink;
        int layout; // 0 full, 1 compact, 2 high-rate
    };
    const Case cases[] = {
        {44100, 0.0f, 0},  {44100, 1.0f, 1},  {96000, 0.0f, 0},  {96000, 0.5f, 1},
        {176400, 0.0f, 2}, {176400, 1.0f, 2}, {192000, 1.0f, 2}, {0, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyFrame::ChooseLayout(c.rate, c.shrink), c.layout) << c.rate << " Hz, shrink " << c.shrink;
}

// The new top is the source's top plus its height less the target's old height: 200 + 460 - 420 =
// 240. In the second case 50 + 400 - 480 gives -30, which is kept and not raised to 0.
TEST(WindowRulesTest, HandOverKeepsTheLeftEdgeAndSizeAndLinesUpTheBottomEdges)
{
    // Source at (100, 200), 704 wide and 460 high; the target was 420 high before the move.
    EXPECT_EQ(MyFrame::HandOverRect(wxRect(100, 200, 704, 460), 420), wxRect(100, 240, 704, 460));
    EXPECT_EQ(MyFrame::HandOverRect(wxRect(0, 50, 456, 400), 480), wxRect(0, -30, 456, 400));
}

TEST(WindowRulesTest, AboutTextNamesTheModelAndFirmwareOrSaysNoUnit)
{
    MyFrame::FirmwareInfo xl;
    xl.xl = true;
    xl.major = 1;
    xl.minor = 2;
    xl.build = 300;
    EXPECT_EQ(MyFrame::AboutText(&xl), "CorvaneControl Deck Version 2.3.8404\n\n"
                                       "Corvane Deck XL firmware Version 1.2.300\n"
                                       "\n\nCorvaneControl Deck for Linux");
    // The model flag and the minor version are left at their defaults, which read as SL and 0. A
    // build of 65536 does not fit in 16 bits and has to be printed whole.
    MyFrame::FirmwareInfo sl;
    sl.major = 4;
    sl.build = 65536;
    EXPECT_EQ(MyFrame::AboutText(&sl), "CorvaneControl Deck Version 2.3.8404\n\n"
                                       "Corvane Deck SL firmware Version 4.0.65536\n"
                                       "\n\nCorvaneControl Deck for Linux");
    // A null pointer stands for no unit and replaces the firmware line only.
    EXPECT_EQ(MyFrame::AboutText(nullptr), "CorvaneControl Deck Version 2.3.8404\n\n"
                                           "No Corvane Deck connected\n"
                                           "\n\nCorvaneControl Deck for Linux");
}

// The whole value is compared, case included: "File" and "file " with a space after it both leave
// the log off, as an empty value does.
TEST(WindowRulesTest, OnlyTheExactWordsFileAndConsoleTurnTheLogOn)
{
    struct Case {
        const char* value;
        int mode;
    };
    const Case cases[] = {
        {"file", 2}, {"console", 1}, {"", 0}, {"File", 0}, {"CONSOLE", 0}, {"file ", 0}, {"off", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Preferences::LogModeFor(c.value), c.mode) << '"' << c.value << '"';
}

} // namespace
