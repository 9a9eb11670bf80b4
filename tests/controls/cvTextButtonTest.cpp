// The unit-name text: a flip of its parameter on every press, double clicks counted as two presses, and the
// text left alone by the parameter.
#include "cvButtonFixture.h"

#include "controls/cvTextButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cvtest;

namespace {

constexpr int kEditName = 26;

class TextButtonTest : public ButtonArchiveTest {
protected:

    const LayoutRecord mTable[2] = {
        Root(), Record(1, 10, 50, 8, 16, "cvTextButton", 0, "font.bmp\nFontMask.bmp\nBg.bmp\nJUSTIFY_LEFT\ndummy text",
                       Links(kEditName)),
    };
};

TEST_F(TextButtonTest, EachPressFlipsWithoutWaitingForTheRelease)
{
    Rig rig(mTable, 2);
    rig.ClearLog();
    rig.Press(20, 10);
    EXPECT_EQ(rig.log, (Strings{"host:26", "obs:26"}));
    EXPECT_EQ(rig.Value(kEditName), 1.0f);
    rig.Release(20, 10);
    rig.Poll();
    rig.Press(20, 10);
    EXPECT_EQ(rig.Value(kEditName), 0.0f);
}

TEST_F(TextButtonTest, DoubleClickIsTwoPressesNotThree)
{
    Rig rig(mTable, 2);
    rig.ClearLog();
    // The toolkit's order for a double click, with no idle pass in between.
    rig.Press(20, 10);
    rig.Release(20, 10);
    rig.Press(20, 10);
    rig.DoubleClickEvent(20, 10);
    rig.Release(20, 10);
    rig.Poll();
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:26", "host:26"}));
}

TEST_F(TextButtonTest, ReleaseElsewhereStillEndsThePress)
{
    Rig rig(mTable, 2);
    rig.Press(20, 10);
    rig.Release(60, 40);
    rig.Poll();
    rig.ClearLog();
    rig.Press(20, 10);
    EXPECT_EQ(rig.HostWrites(), (Strings{"host:26"}));
}

TEST_F(TextButtonTest, ShowsTheGivenTextWhateverTheParameter)
{
    Rig rig(mTable, 2);
    auto& text = rig.As<cvTextButton>(1);
    EXPECT_STREQ(text.GetText(), "dummy text");
    rig.Set(kEditName, 1.0f);
    EXPECT_STREQ(text.GetText(), "dummy text");
    EXPECT_EQ(text.GetShownValue(), 1.0f);
    text.SetText("STUDIO A");
    rig.Set(kEditName, 0.0f);
    EXPECT_STREQ(text.GetText(), "STUDIO A");
}

} // namespace
