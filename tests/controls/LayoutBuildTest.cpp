/*
 * Builds the plugin's window layouts on an in-memory surface, then paints them, drags the mouse
 * over them and checks the pixels, parameters and host notifications that result. The fixture
 * registers the control classes and clears the shared skin archive before a test body runs, so
 * tests that need pictures load them first. Shown ties plugin, host, GUI and window together for
 * the tests that paint or drag. Other tests construct panels without a window and look at their
 * links and texts. Mouse positions come from the layout tables, whose record numbers also serve as
 * view numbers.
 */
#include "ZEL/GUI.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/ResourceFile.h"
#include "ZEL/Static.h"
#include "controls/CorvaneGUI.h"
#include "controls/LayoutTables.h"
#include "controls/cvRegistry.h"
#include "cvSkinTestFakes.h"
#include "model/CorvanePlugin.h"
#include "model/CorvaneParameterTable.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace {

// The 29 names the tables may use, in registration order, transcribed apart from the registry.
constexpr const char* kControlNames[] = {
    "cvKnob",        "cvKnob4",        "cvKnob5",        "cvHSlider",    "cvVSlider",           "cvVSlider2",
    "cvTextButton",  "cvSyncButton",   "cvIsXLButton",   "cvButton",     "cvButton3",           "cvPushButton",
    "cvTray5",       "cvTray6",        "cvCanvas",       "cvAlphaCanvas", "cvExtLed",           "cvExtLed2",
    "cvRateLed",     "cvLogoButton",   "cvFXLed",        "cvAlphaButton", "cvAlphaButton3",     "cvADATTray",
    "cvADATButton",  "cvLockDisplay",  "cvInputButton",  "cvInputMixTabButton", "cvLinkButton",
};

// Must run before a GUI or view is created from records, which name their classes as strings.
// SetUp calls it for each fixture test, so it can run several times in one process.
void RegisterControls()
{
    RegisterCorvaneControls();
}

// The table here has to be the one that the GUI from make is built on, because the tests aim the
// mouse at rectangles read from it.
struct LayoutCase {
    const char* name;
    std::function<std::unique_ptr<PluginGUI>(Plugin*)> make;
    const LayoutRecord* table;
    int count;
};

// The full panel stays first: two tests take kLayouts[0] and index g_NormalLayoutTable with fixed
// record numbers.
const LayoutCase kLayouts[] = {
    {"normal", [](Plugin* p) { return std::make_unique<CorvaneNormalGUI>(p); }, g_NormalLayoutTable, kNormalLayoutCount},
    {"shrink", [](Plugin* p) { return std::make_unique<CorvaneShrinkGUI>(p); }, g_ShrinkLayoutTable, kShrinkLayoutCount},
    {"ac3", [](Plugin* p) { return std::make_unique<CorvaneAC3GUI>(p); }, g_AC3LayoutTable, kAC3LayoutCount},
    {"connection-lost", [](Plugin* p) { return std::make_unique<ConnectionLostGUI>(p); }, g_ConnectionLostLayoutTable,
     kConnectionLostLayoutCount},
};

// The record of the first control of that class whose link 0 is `parameter`; -1 when none.
int FindControl(const LayoutRecord* table, int count, const char* className, int parameter)
{
    // Several controls can share link 0, as the mixer controls do with 179, so the lowest record
    // number wins.
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(table[i].className, className) == 0 && table[i].links[0] == parameter)
            return i;
    }
    return -1;
}

// A colour no skin uses, so that what no view painted shows.
constexpr uint32_t kUnpainted = 0xFE01FE;

// A layout shown on a memory window of its own size.
struct Shown {
    // The GUI has to exist before the window, which takes its size from it. The fill comes before
    // OpenPort, so a pixel that still has the fill colour afterwards was not painted by the GUI.
    explicit Shown(const LayoutCase& layout) : gui(layout.make(&plugin))
    {
        plugin.SetHost(&host);
        gui->GetSize(&width, &height);
        window = std::make_unique<MemoryWindow>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                window->Surface().SetPixel(x, y, kUnpainted);
        gui->OpenPort(window.get(), window.get(), window.get());
    }
    // A destructor body runs before the members are destroyed, so the port closes while both the
    // GUI and the window still exist.
    ~Shown() { gui->ClosePort(); }

    // A press, one polling pass with the button held at the new place, the release there.
    void Drag(int32_t x, int32_t y, int32_t toX, int32_t toY)
    {
        // TrackMouse takes no arguments, so place and button state are put into the window before
        // each pass, while MouseButton is given them directly.
        window->SetMouse(x, y);
        window->SetButton(true);
        gui->MouseButton(x, y, 0, true);
        window->SetMouse(toX, toY);
        gui->TrackMouse();
        window->SetButton(false);
        gui->MouseButton(toX, toY, 0, false);
        gui->TrackMouse();
    }
    // Saves the window as a BMP into the folder named by CORVANE_RENDER_DIR, when it is set.
    void Save(const char* name) const
    {
        // Without the variable nothing is written. The folder must exist already, because ofstream
        // creates no directories.
        const char* folder = std::getenv("CORVANE_RENDER_DIR");
        if (!folder)
            return;
        const std::vector<uint8_t> bytes = EncodeBmp24(window->Surface());
        std::ofstream(std::string(folder) + "/" + name + ".bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Declared before gui, because members are initialised in this order and the GUI is made from
    // the plugin's address.
    CorvanePlugin plugin;
    cvtest::RecordingHost host;
    std::unique_ptr<PluginGUI> gui;
    int width = 0;
    int height = 0;
    std::unique_ptr<MemoryWindow> window;
};

class LayoutBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterControls();
        // The archive is global, so a skin loaded by one test would otherwise still be there in
        // the test that expects blank panels.
        cvtest::ResetArchive();
    }
    void TearDown() override { cvtest::ResetArchive(); }
    static void LoadSkin()
    {
#ifdef CORVANE_SKIN_ARCHIVE
        ASSERT_EQ(g_Resources.Load(CORVANE_SKIN_ARCHIVE), 0);
        // An archive that loads but holds no resources counts as a failure too.
        ASSERT_GT(g_Resources.GetCount(), 0) << CORVANE_SKIN_ARCHIVE;
#else
        GTEST_SKIP() << "built without the skin archive";
#endif
    }
};

// Turning the first output level knob down by 20 pixels takes parameter 20 from 1.0 to 0.9.
void ExpectTheOutputKnobTurns(Shown& shown, const LayoutCase& layout)
{
    // The value 0.9 assumes an untouched plugin whose parameter starts at 1.0, so callers pass a
    // freshly built Shown. Twenty pixels for 0.1 means 0.005 per pixel.
    const int knob = FindControl(layout.table, layout.count, "cvKnob5", 20);
    // A layout without the knob, such as the connection-lost window, must ignore the same drag
    // made at its centre.
    if (knob < 0) {
        shown.Drag(shown.width / 2, shown.height / 2, shown.width / 2, shown.height / 2 + 20);
        EXPECT_TRUE(shown.host.mChanges.empty()) << layout.name;
        return;
    }
    const LayoutRecord& r = layout.table[knob];
    // Record rectangles are used directly as window coordinates, with no offset for the parent.
    const int32_t x = (r.left + r.right) / 2;
    const int32_t y = (r.top + r.bottom) / 2;
    shown.Drag(x, y, x, y + 20);
    EXPECT_FLOAT_EQ(shown.plugin.GetParameter(Param::kOutputLevel12), 0.9f) << layout.name;
}

TEST_F(LayoutBuildTest, EveryLayoutBuildsPaintsTheSkinAndTakesTheMouse)
{
    LoadSkin();
    for (const LayoutCase& layout : kLayouts) {
        // A new plugin and window for each layout, so a knob turned in one round does not change
        // the start value of the next.
        Shown shown(layout);
        // The root record starts at x = 0, so its right edge is the window's width.
        EXPECT_EQ(shown.width, layout.table[0].right) << layout.name;
        shown.gui->Paint();
        EXPECT_FALSE(shown.gui->IsDirty()) << layout.name;
        int unpainted = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                unpainted += cvtest::Rgb(shown.window->Surface(), x, y) == kUnpainted;
        EXPECT_EQ(unpainted, 0) << layout.name << ": the background covers the window";
        // Saved before the drag, so the picture shows the panel with its initial values.
        shown.Save(layout.name);
        ExpectTheOutputKnobTurns(shown, layout);
        shown.gui->Paint();
    }
}

TEST_F(LayoutBuildTest, WithoutAnArchiveEveryLayoutPaintsBlankAndStillWorks)
{
    for (const LayoutCase& layout : kLayouts) {
        Shown shown(layout);
        shown.gui->Paint();
        // Both the fill colour and black count as blank, so a view may either leave its area alone
        // or clear it. The loops stop at the first other colour.
        bool blank = true;
        for (int y = 0; y < shown.height && blank; ++y)
            for (int x = 0; x < shown.width && blank; ++x) {
                const uint32_t rgb = cvtest::Rgb(shown.window->Surface(), x, y);
                blank = rgb == kUnpainted || rgb == 0u;
            }
        EXPECT_TRUE(blank) << layout.name;
        // The knob is hit by its record's rectangle and must turn even when it has no picture.
        ExpectTheOutputKnobTurns(shown, layout);
        shown.gui->Paint();
    }
}

TEST_F(LayoutBuildTest, SpdifGroupCoversChannelsThreeToEightOfTheFullPanel)
{
    LoadSkin();
    Shown shown(kLayouts[0]);
    // A precondition only: the panel must have a channel knob that is bound to the group selector.
    const int knob = FindControl(g_NormalLayoutTable, kNormalLayoutCount, "cvKnob4", 179);
    ASSERT_GE(knob, 0);
    // The third channel's pan knob lies in the cover; the first two lie outside it.
    const LayoutRecord& third = g_NormalLayoutTable[102];
    ASSERT_STREQ(third.className, "cvKnob4");
    ASSERT_EQ(third.links[1], 72);
    const int32_t x = (third.left + third.right) / 2;
    const int32_t y = (third.top + third.bottom) / 2;
    // View 92 is the cover: 1 puts it over the channels and 0 takes it away. The host's list is
    // cleared afterwards, so that changes reported by this call are not taken for the drag's.
    shown.gui->SetValueReal(92, 0, 1.0f);
    shown.host.mChanges.clear();
    shown.Drag(x, y, x, y - 20);
    EXPECT_TRUE(shown.host.mChanges.empty()) << "nothing under the cover takes the mouse";
    shown.gui->Paint();
    shown.Save("normal-spdif");
    shown.gui->SetValueReal(92, 0, 0.0f);
    // The same drag again. An upward drag of 20 pixels adds 0.1, so ending at 0.6 also shows that
    // the covered drag left the pan at 0.5.
    shown.Drag(x, y, x, y - 20);
    EXPECT_FLOAT_EQ(shown.plugin.GetParameter(Param::kInput3MixPan), 0.6f) << "uncovered, the pan turns";
}

TEST_F(LayoutBuildTest, TheFirstFaderWorksOnTheSelectedGroupsChannel)
{
    LoadSkin();   // the fader moves only with its handle's picture
    Shown shown(kLayouts[0]);
    const LayoutRecord& fader = g_NormalLayoutTable[17];
    ASSERT_STREQ(fader.className, "cvVSlider2");
    // ADAT 1 must be enabled, or its tab sends the group back to the analogue inputs.
    shown.plugin.SetParameterReal(Param::kEnableADAT1, 1.0f);
    // Setting the parameter and notifying its observers are separate steps here. The enable has to
    // be announced before the group is chosen, and the assertion below confirms that the choice of
    // group 2 was kept.
    shown.plugin.NotifyObservers(47);
    shown.plugin.SetParameterReal(Param::kInputMixGroup, 2.0f);
    shown.plugin.NotifyObservers(179);
    ASSERT_FLOAT_EQ(shown.plugin.GetParameterReal(Param::kInputMixGroup), 2.0f);
    // Both levels are read before the drag. One fader serves several channels, so the test must
    // see the chosen one move and the other keep exactly its old value.
    const float analogue = shown.plugin.GetParameter(Param::kInput1MixLevel);
    const float adat = shown.plugin.GetParameter(Param::kADAT1Input1MixLevel);
    const int32_t x = (fader.left + fader.right) / 2;
    const int32_t y = (fader.top + fader.bottom) / 2;
    shown.host.mChanges.clear();
    shown.Drag(x, y, x, y - 30);
    EXPECT_NE(shown.plugin.GetParameter(Param::kADAT1Input1MixLevel), adat) << "ADAT 1 input 1 follows the fader";
    EXPECT_EQ(shown.plugin.GetParameter(Param::kInput1MixLevel), analogue) << "analogue input 1 is left alone";
    ASSERT_FALSE(shown.host.mChanges.empty());
    EXPECT_EQ(shown.host.mChanges.front(), 139);
}

// Asks the built GUI which parameters have at least one view, so it tests the binding done during
// construction and not just the table's contents.
std::set<int> BoundParameters(const PluginGUI& gui)
{
    std::set<int> bound;
    for (int index = 0; index < kCorvaneParameterCount; ++index) {
        if (!gui.GetLinks(index).empty())
            bound.insert(index);
    }
    return bound;
}

// Both ends of a span are included: {{0, 2}, {5, 5}} gives 0, 1, 2 and 5. Overlapping spans do no
// harm in a set.
std::set<int> Range(std::initializer_list<std::pair<int, int>> spans)
{
    std::set<int> indexes;
    for (const auto& [first, last] : spans)
        for (int i = first; i <= last; ++i)
            indexes.insert(i);
    return indexes;
}

TEST_F(LayoutBuildTest, EachPanelBindsItsOwnParameters)
{
    CorvanePlugin plugin;
    const CorvaneNormalGUI normal(&plugin);
    const CorvaneShrinkGUI shrink(&plugin);
    const CorvaneAC3GUI ac3(&plugin);
    const std::set<int> normalBound = BoundParameters(normal);
    // Indexes 0 to 180 are 181 parameters; leaving out 40 gives 180.
    EXPECT_EQ(normalBound.size(), 180u);
    EXPECT_EQ(normalBound, Range({{0, 39}, {41, 180}})) << "all but 40";
    EXPECT_EQ(BoundParameters(shrink), Range({{0, 38}, {40, 61}, {180, 180}}));
    EXPECT_EQ(BoundParameters(ac3), Range({{0, 38}, {41, 52}, {180, 180}}));
    ASSERT_EQ(shrink.GetLinks(40).size(), 1u);
    // A link's view number is also its record number, so it can index the table directly.
    EXPECT_STREQ(g_ShrinkLayoutTable[shrink.GetLinks(40)[0].view].className, "cvPushButton");
}

TEST_F(LayoutBuildTest, UnitNameIsShownInUpperCaseOnTheCompactPanel)
{
    CorvanePlugin plugin;
    CorvaneShrinkGUI shrink(&plugin);
    // The cast gives null when the record's view is not a text view, for instance after the table
    // has been renumbered.
    auto* text = dynamic_cast<Static*>(shrink.GetView(kShrinkUnitNameRecord));
    ASSERT_NE(text, nullptr);
    // The literal is split because a hex escape takes in all the hex digits that follow, so \xf7
    // and 7 would otherwise become one escape.
    shrink.SetUnitName("Deck \xe9t\xe9 b\xf7" "7");
    EXPECT_STREQ(text->GetText(), "DECK \xc9T\xc9 B\xf7" "7");

    // Same table but the base class, so a changed text could come only from the base class's
    // SetUnitName.
    CorvaneGUI base(&plugin, g_ShrinkLayoutTable, kShrinkLayoutCount);
    auto* untouched = dynamic_cast<Static*>(base.GetView(kShrinkUnitNameRecord));
    ASSERT_NE(untouched, nullptr);
    // Copied into a string, because a kept pointer could show the new text if the view reused its
    // buffer.
    const std::string before = untouched->GetText();
    base.SetUnitName("another");
    EXPECT_EQ(untouched->GetText(), before) << "the base layout has no unit name";
}

TEST_F(LayoutBuildTest, EveryPanelShowsTheNameInItsOwnRecord)
{
    CorvanePlugin plugin;
    CorvaneNormalGUI normal(&plugin);
    CorvaneAC3GUI ac3(&plugin);
    normal.SetUnitName("studio");
    ac3.SetUnitName("studio");
    EXPECT_STREQ(dynamic_cast<Static*>(normal.GetView(kNormalUnitNameRecord))->GetText(), "STUDIO");
    EXPECT_STREQ(dynamic_cast<Static*>(ac3.GetView(kAC3UnitNameRecord))->GetText(), "STUDIO");
}

// Gives the dynamic class, since typeid on a reference to a polymorphic object looks at the object
// itself. The mangled name is returned if demangling fails.
std::string ClassOf(const View& view)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(view).name();
    // The demangler allocates its result with malloc, so it is released with free, after the text
    // has been copied. Free accepts null.
    std::free(name);
    return result;
}

TEST_F(LayoutBuildTest, EachRegisteredNameCreatesItsClass)
{
    for (const char* name : kControlNames) {
        // The smallest record for this purpose: a 10 by 10 rectangle, empty arguments and no
        // links. Each class must therefore be constructible without pictures or parameters.
        const LayoutRecord record{1, 0, 10, 0, 10, name, 0, 0, "", Links()};
        const std::unique_ptr<View> view(View::Create(&record, nullptr));
        EXPECT_EQ(ClassOf(*view), name);
    }
}

TEST(LayoutUnitName, UpperCaseFollowsLatin1)
{
    // Accented small letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9. The same step
    // would turn 0xF7 into the multiplication sign 0xD7 and 0xFF into sharp s 0xDF, so both must
    // stay as they are.
    const struct {
        const char* name;
        const char* upper;
    } cases[] = {
        {"deck one", "DECK ONE"},
        {"Mixed Case 12", "MIXED CASE 12"},
        {"`az{", "`AZ{"},                             // the neighbours of a-z are kept
        {"\xe0\xe9\xfe", "\xc0\xc9\xde"},             // accented small letters
        {"\xf7", "\xf7"},                             // the division sign is no letter
        {"\xff\xdf\xb5\xdf", "\xff\xdf\xb5\xdf"},     // y-diaeresis, sharp s and micro have no upper case here
        {"\xc0\xde", "\xc0\xde"},                     // already upper case
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorvaneGUI::UpperLatin1(c.name), c.upper) << c.name;
}

} // namespace
