// The editor: building the tree from a table, binding by link place, the value interface and its
// notification order, Option-click resets, the port and its entry points, and the shared bitmap cache.
#include "PluginGUIFixtures.h"

#include "ZEL/Bitmap.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/ResourceFile.h"
#include "model/CorvanePlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

using Strings = std::vector<std::string>;

class PluginGUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses();
        ResetArchive();
        Log().clear();
        // Attached before any layout exists, so a write that reaches the host at any point of a
        // test is recorded.
        mPlugin.SetHost(&mHost);
    }
    void TearDown() override { ResetArchive(); }

    // Only valid for ids whose record names the class "Recorder"; tables that mix in "Canvas" or
    // "Knob" must not use it for those views.
    Recorder& At(PluginGUI& gui, int id) { return *static_cast<Recorder*>(gui.GetView(id)); }

    Plugin mPlugin{kParameters, kParameterCount};
    RecordingHost mHost;
    MemoryWindow mWindow{64, 64};
    // Declared after mWindow because it keeps drawing to that window: it is built later and
    // destroyed earlier.
    LoggingPort mPort{mWindow};
};

struct ArgumentCase {
    const char* args;
    Strings pieces;
};

// A text with n line feeds gives n + 1 pieces, so "a\n\nb" gives three with an empty one in the
// middle, and a trailing feed adds an empty last piece. The empty text is the exception and gives
// none.
TEST_F(PluginGUITest, ArgumentsSplitAtLineFeedsAndAnEmptyTextHasNone)
{
    const ArgumentCase cases[] = {
        {"", {}},
        {"Background.bmp", {"Background.bmp"}},
        {"Background.bmp\n", {"Background.bmp", ""}},
        {"Font.bmp\nJUSTIFY_LEFT\nHello", {"Font.bmp", "JUSTIFY_LEFT", "Hello"}},
        {"\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
    };
    for (const ArgumentCase& c : cases) {
        const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, c.args, Links())};
        PluginGUI gui(&mPlugin, table, 1);
        // mArgc starts at -1, so a 0 here also proves that Init was called for the empty text.
        EXPECT_EQ(At(gui, 0).mArgc, static_cast<int>(c.pieces.size())) << '"' << c.args << '"';
        EXPECT_EQ(At(gui, 0).mPieces, c.pieces) << '"' << c.args << '"';
    }
}

// A record's parent is given by id, and children keep the order of the table: the root gets 1 and
// 3, while 2 hangs under 1. Ids outside the table give null, and the editor's size is that of the
// root.
TEST_F(PluginGUITest, TreeFollowsTheParentsOfTheTable)
{
    const LayoutRecord table[] = {
        Record(0, 0, 100, 0, 50, "Canvas", -1, "", Links()),
        Record(1, 10, 40, 10, 40, "Recorder", 0, "", Links()),
        Record(2, 12, 20, 12, 20, "Recorder", 1, "", Links()),
        Record(3, 50, 90, 10, 40, "Recorder", 0, "", Links()),
    };
    PluginGUI gui(&mPlugin, table, 4);
    ASSERT_EQ(gui.GetCount(), 4);
    View* root = gui.GetRoot();
    ASSERT_EQ(root->GetNumChildren(), 2);
    EXPECT_EQ(root->GetChild(0), gui.GetView(1));
    EXPECT_EQ(root->GetChild(1), gui.GetView(3));
    EXPECT_EQ(gui.GetView(2)->GetParent(), gui.GetView(1));
    EXPECT_EQ(gui.GetView(4), nullptr);
    EXPECT_EQ(gui.GetView(-1), nullptr);
    int width = 0;
    int height = 0;
    gui.GetSize(&width, &height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
}

// Parameter 500 does not exist in this plugin, yet it keeps place 1 of view 2, so parameter 13
// stays at place 2. Closing the gap would shift the link numbers a control relies on.
TEST_F(PluginGUITest, LinksBindInTableOrderAndOutOfRangeIndexesStillCountAsPlaces)
{
    CorvanePlugin corvane;
    const LayoutRecord table[] = {
        Record(0, 0, 100, 0, 100, "Canvas", -1, "", Links()),
        Record(1, 0, 10, 0, 10, "Recorder", 0, "", Links(179, 62, 63)),
        Record(2, 10, 20, 0, 10, "Recorder", 0, "", Links(12, 500, 13)),
        Record(3, 20, 30, 0, 10, "Recorder", 0, "", Links(62)),
    };
    PluginGUI gui(&corvane, table, 4);

    EXPECT_EQ(gui.GetView(0)->GetNumParams(), 0);
    EXPECT_EQ(gui.GetView(1)->GetNumParams(), 3);
    EXPECT_EQ(gui.GetView(2)->GetNumParams(), 3);
    // Flattens the links of one parameter into (view, link) pairs that can be compared as a list.
    auto places = [&](int p) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const ParameterLink& place : gui.GetLinks(p))
            out.emplace_back(place.view, place.link);
        return out;
    };
    using Places = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(places(179), (Places{{1, 0}}));
    // Parameter 62 is bound twice, and its places come in table order: view 1, link 1 before view
    // 3, link 0.
    EXPECT_EQ(places(62), (Places{{1, 1}, {3, 0}}));
    EXPECT_EQ(places(63), (Places{{1, 2}}));
    EXPECT_EQ(places(12), (Places{{2, 0}}));
    EXPECT_EQ(places(13), (Places{{2, 2}}));
    EXPECT_TRUE(gui.GetLinks(500).empty());
    EXPECT_TRUE(gui.GetLinks(-1).empty());

    // The skipped place reads as nothing, and the place behind it still reaches parameter 13.
    corvane.GetParameterObject(13)->SetNormalized(0.75f);
    EXPECT_FLOAT_EQ(gui.GetValue(2, 2), 0.75f);
    EXPECT_FLOAT_EQ(gui.GetValue(2, 1), 0.0f);
}

// Parameter 2 sits at places 0 and 2, so a single write tells the view twice, once with each
// place.
TEST_F(PluginGUITest, AViewBoundTwiceToOneParameterIsToldOncePerPlace)
{
    const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, "", Links(2, 1, 2))};
    PluginGUI gui(&mPlugin, table, 1);
    mPlugin.SetParameter(2, 1.0f);
    EXPECT_EQ(At(gui, 0).mLinksTold, (std::vector<int>{0, 2}));
    // The table has only parameters 0 to 3, so a write to 7 and direct calls with 7 and -3 reach
    // no view.
    mPlugin.SetParameter(7, 1.0f);
    gui.ParameterChanged(7);
    gui.ParameterChanged(-3);
    EXPECT_EQ(At(gui, 0).mLinksTold, (std::vector<int>{0, 2}));
}

TEST_F(PluginGUITest, InvalidPlacesReadZeroLeaveTheBufferAndWriteNothing)
{
    CorvanePlugin corvane;
    corvane.SetHost(&mHost);
    const LayoutRecord table[] = {
        Record(0, 0, 100, 0, 100, "Canvas", -1, "", Links()),
        Record(1, 0, 10, 0, 10, "Recorder", 0, "", Links(500, 3)),
    };
    PluginGUI gui(&corvane, table, 2);
    RecordingObserver observer;
    corvane.AddObserver(&observer);
    // Setting the value on the parameter object itself notifies nobody, which is why both lists
    // can still be expected empty after the loop.
    corvane.GetParameterObject(3)->SetNormalized(0.5f);

    struct Place {
        int view;
        int link;
    };
    // In order: a view past the end, a negative view, a view without links, a negative link, a
    // link past the last, and a link whose parameter 500 does not exist.
    const Place invalid[] = {{5, 0}, {-1, 0}, {0, 0}, {1, -1}, {1, 2}, {1, 0}};
    for (const Place& place : invalid) {
        EXPECT_EQ(gui.GetValue(place.view, place.link), 0.0f);
        EXPECT_EQ(gui.GetValueReal(place.view, place.link), 0.0f);
        char text[8] = "unset";
        gui.GetValueText(place.view, place.link, text, sizeof text);
        EXPECT_STREQ(text, "unset");
        gui.SetValue(place.view, place.link, 0.9f);
        gui.SetValueReal(place.view, place.link, 0.9f);
        gui.SetValueText(place.view, place.link, "1");
        gui.ResetToDefault(place.view, place.link);
    }
    // A view that does not exist, or has no links, has nothing to reset.
    gui.ResetAll(5);
    gui.ResetAll(-1);
    gui.ResetAll(0);
    EXPECT_TRUE(mHost.mChanges.empty());
    EXPECT_TRUE(observer.mChanges.empty());
    // View 1 resets its one valid place only.
    gui.ResetAll(1);
    EXPECT_EQ(mHost.mChanges, std::vector<int>{3});
    EXPECT_EQ(observer.mChanges, std::vector<int>{3});
    EXPECT_FLOAT_EQ(gui.GetValue(1, 1), corvane.GetParameterObject(3)->GetNormalized());
    // The observer dies before the plugin does, so it has to be taken off the plugin's list first.
    corvane.RemoveObserver(&observer);
}

// One view bound to parameters 0, 1 and 2 runs through each way of writing. Every write and the
// reset reach the host once, in call order, which gives 0, 0, 1, 2, 1.
TEST_F(PluginGUITest, ValueWritesStoreAsTheirKindSaysAndTellTheHost)
{
    const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, "", Links(0, 1, 2))};
    PluginGUI gui(&mPlugin, table, 1);

    gui.SetValue(0, 0, 1.5f);
    // A normalized write is stored as given, even above 1, while the same 1.5 written as a real
    // value below is limited to the parameter's maximum of 1.
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(0), 1.5f);
    gui.SetValueReal(0, 0, 1.5f);
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(0), 1.0f);
    gui.SetValueReal(0, 1, -30.0f);
    // "Gain" spans -60 to 0, so -30 lies halfway and reads back as 0.5 normalized.
    EXPECT_FLOAT_EQ(gui.GetValue(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(gui.GetValueReal(0, 1), -30.0f);
    gui.SetValueText(0, 2, "on");
    EXPECT_FLOAT_EQ(mPlugin.GetParameterReal(2), 1.0f);
    gui.ResetToDefault(0, 1);
    EXPECT_FLOAT_EQ(mPlugin.GetParameterReal(1), -10.0f);
    char text[32] = {};
    gui.GetValueText(0, 2, text, sizeof text);
    char expected[32] = {};
    mPlugin.GetParameterObject(2)->GetValueText(expected, sizeof expected);
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(mHost.mChanges, (std::vector<int>{0, 0, 1, 2, 1}));
}

// The host comes first whatever the order of registration; after it the observers follow in the
// order they were added: first editor, plain observer, second editor.
TEST_F(PluginGUITest, WritesReachTheHostBeforeEveryObserver)
{
    const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, "", Links(3))};
    PluginGUI first(&mPlugin, table, 1);
    RecordingObserver observer;
    mPlugin.AddObserver(&observer);
    PluginGUI second(&mPlugin, table, 1);
    Log().clear();

    first.SetValue(0, 0, 0.25f);
    EXPECT_EQ(Log(), (Strings{"host:3", "view0:0", "obs:3", "view0:0"}));
    mPlugin.RemoveObserver(&observer);
}

// Notifications nest. The write to parameter 1, made while 0 is being announced, runs its whole
// round (host, both views, observer) before the round for 0 goes on, so the observer hears 1 ahead
// of 0.
TEST_F(PluginGUITest, AReactiveWriteInsideANotificationIsFannedOutBeforeTheFirstReturns)
{
    const LayoutRecord table[] = {
        Record(0, 0, 100, 0, 100, "Canvas", -1, "", Links()),
        Record(1, 0, 10, 0, 10, "Recorder", 0, "", Links(0, 1)),
        Record(2, 10, 20, 0, 10, "Recorder", 0, "", Links(1)),
    };
    PluginGUI gui(&mPlugin, table, 3);
    // View 1 follows parameter 0 by writing its second link, as the ganged controls do.
    At(gui, 1).mOnChange = [&gui](Recorder& view, int link) {
        // The test for link 0 ends the recursion: the nested write tells this same view about link
        // 1, which must not write again.
        if (link == 0)
            gui.SetValue(view.GetId(), 1, gui.GetValue(view.GetId(), 0) / 2);
    };
    RecordingObserver observer;
    mPlugin.AddObserver(&observer);
    Log().clear();

    gui.SetValue(1, 0, 0.5f);
    EXPECT_EQ(Log(), (Strings{"host:0", "view1:0", "host:1", "view1:1", "view2:0", "obs:1", "obs:0"}));
    // Half of the 0.5 written to parameter 0.
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(1), 0.25f);
    mPlugin.RemoveObserver(&observer);
}

// With Option held, the editor resets the links of the view under the mouse and does not pass the
// click on. It does so on press and again on release, skipping a link for which CanReset returns
// false.
TEST_F(PluginGUITest, OptionClickResetsResettableLinksOnPressAndOnRelease)
{
    const LayoutRecord table[] = {
        Record(0, 0, 100, 0, 100, "Recorder", -1, "", Links()),
        Record(1, 10, 30, 10, 30, "Recorder", 0, "", Links(0, 1, 3)),
    };
    PluginGUI gui(&mPlugin, table, 2);
    // Link 1 refuses the reset, so parameter 1 keeps its 0.9 throughout.
    At(gui, 1).mNoReset = {1};
    gui.SetPort(&mPort);
    mPlugin.SetParameter(0, 0.9f);
    mPlugin.SetParameter(1, 0.9f);
    mPlugin.SetParameter(3, 0.9f);
    mWindow.SetModifiers(true, false, false);

    gui.MouseButton(20, 20, 0, true);
    // The three direct writes above do not reach the host, so the list holds only the resets of
    // links 0 and 2, which are parameters 0 and 3.
    EXPECT_EQ(mHost.mChanges, (std::vector<int>{0, 3}));
    // Moved off its default again, so the 0.5 checked below can only come from the release.
    mPlugin.SetParameter(0, 0.9f);
    gui.MouseButton(20, 20, 0, false);
    EXPECT_EQ(mHost.mChanges, (std::vector<int>{0, 3, 0, 3}));
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(0), 0.5f);
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(1), 0.9f);
    // "Pan" defaults to 0 in a range of -1 to 1, which is 0.5 normalized.
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(3), 0.5f);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "press"), 0);

    // Without Option the same click is an ordinary press and release, and nothing is reset.
    mWindow.SetModifiers(false, false, false);
    mHost.mChanges.clear();
    gui.MouseButton(20, 20, 0, true);
    gui.MouseButton(20, 20, 0, false);
    EXPECT_TRUE(mHost.mChanges.empty());
    gui.SetPort(nullptr);
}

// Each entry point opens the port's drawing bracket, calls the root and closes the bracket. The
// same cases run first without a port, where nothing may be logged, and then with one.
TEST_F(PluginGUITest, EntryPointsWorkOnTheRootInsideTheDrawingBracket)
{
    const LayoutRecord table[] = {
        Record(0, 0, 60, 0, 60, "Recorder", -1, "", Links()),
        Record(1, 10, 30, 10, 30, "Recorder", 0, "", Links()),
    };
    PluginGUI gui(&mPlugin, table, 2);
    struct EntryCase {
        const char* name;
        std::function<void()> call;
        Strings log;
    };
    const EntryCase cases[] = {
        {"paint", [&] { gui.Paint(); }, {"begin", "draw", "draw", "end"}},
        {"press", [&] { gui.MouseButton(20, 20, 0, true); }, {"begin", "press", "press", "end"}},
        {"key", [&] { gui.Key(65, 0); }, {"begin", "key:65", "end"}},
        {"track", [&] { gui.TrackMouse(); }, {"begin", "track", "track", "end"}},
        {"tick", [&] { gui.Tick(); }, {"begin", "tick", "tick", "end"}},
        {"move", [&] { gui.MouseMove(20, 20); }, {"begin", "enter", "end"}},
    };
    for (const EntryCase& c : cases) {
        Log().clear();
        c.call();
        EXPECT_TRUE(Log().empty()) << c.name << " ran without a port";
    }
    gui.SetPort(&mPort);
    for (const EntryCase& c : cases) {
        Log().clear();
        c.call();
        EXPECT_EQ(Log(), c.log) << c.name;
    }
    gui.SetPort(nullptr);

    // With no records there is no root, so even the drawing bracket is left out although a port is
    // set.
    PluginGUI empty(&mPlugin, nullptr, 0);
    empty.SetPort(&mPort);
    Log().clear();
    empty.Paint();
    empty.MouseButton(1, 1, 0, true);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(empty.IsDirty());
    int width = -1;
    int height = -1;
    empty.GetSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    empty.SetPort(nullptr);
}

// Each change of port, lending as well as taking back, tells the views about all their parameters
// again. The order is by parameter index: 0 at link 1, then 3 at link 0. None of it reaches the
// host.
TEST_F(PluginGUITest, LendingAndTakingBackThePortPushesEveryParameter)
{
    const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, "", Links(3, 0))};
    PluginGUI gui(&mPlugin, table, 1);
    EXPECT_TRUE(At(gui, 0).mLinksTold.empty());
    gui.SetPort(&mPort);
    EXPECT_EQ(At(gui, 0).mLinksTold, (std::vector<int>{1, 0}));
    EXPECT_EQ(gui.GetPort(), &mPort);
    gui.SetPort(nullptr);
    EXPECT_EQ(At(gui, 0).mLinksTold, (std::vector<int>{1, 0, 1, 0}));
    gui.OpenPort(&mWindow, &mWindow, &mWindow);
    // Opening an owned port pushes as well: four entries so far plus two.
    EXPECT_EQ(At(gui, 0).mLinksTold.size(), 6u);
    EXPECT_NE(gui.GetPort(), nullptr);
    gui.ClosePort();
    EXPECT_EQ(gui.GetPort(), nullptr);
    EXPECT_TRUE(mHost.mChanges.empty());
}

// Goes through the ways a lent port can leave the editor: closed, replaced by an owned one, and
// still set when the editor is destroyed. The caller keeps ownership in each case.
TEST_F(PluginGUITest, ALentPortIsNeverDeletedByTheEditor)
{
    auto window = std::make_unique<MemoryWindow>(16, 16);
    auto lent = std::make_unique<LoggingPort>(*window);
    const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, "", Links())};
    {
        PluginGUI gui(&mPlugin, table, 1);
        gui.SetPort(lent.get());
        gui.ClosePort();
        gui.SetPort(lent.get());
        gui.OpenPort(window.get(), window.get(), window.get());
        gui.SetPort(lent.get());
    }
    Log().clear();
    // Would touch freed memory if the editor had deleted the port.
    lent->BeginDraw();
    lent->EndDraw();
    EXPECT_EQ(Log(), (Strings{"begin", "end"}));
}

// The host answers a change by taking the port away and lending it again while TrackMouse is still
// running. The call must still end the bracket it began, and the lent port must be in place
// afterwards.
TEST_F(PluginGUITest, HostMayTakeThePortBackAndLendItAgainDuringAClick)
{
    const LayoutRecord table[] = {
        Record(0, 0, 60, 0, 60, "Canvas", -1, "", Links()),
        Record(1, 10, 30, 10, 30, "Knob", 0, "", Links(0)),
    };
    PluginGUI gui(&mPlugin, table, 2);
    gui.SetPort(&mPort);
    // Swapping the port tells the views but not the host, so this callback does not set itself off
    // again.
    mHost.mOnChange = [&](int) {
        gui.SetPort(nullptr);
        gui.SetPort(&mPort);
    };
    // The mouse is 10 to the left of the knob's centre at 20, 20, and the drag turns that position
    // into 0.25.
    mWindow.SetMouse(10, 20);
    gui.MouseButton(20, 20, 0, true);
    Log().clear();
    gui.TrackMouse();
    EXPECT_EQ(mHost.mChanges, std::vector<int>{0});
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(0), 0.25f);
    EXPECT_EQ(Log().front(), "begin");
    EXPECT_EQ(Log().back(), "end");
    EXPECT_EQ(gui.GetPort(), &mPort);
    gui.SetPort(nullptr);
}

TEST_F(PluginGUITest, AnOwnedPortClosedDuringACallLivesUntilTheCallReturns)
{
    const LayoutRecord table[] = {
        Record(0, 0, 60, 0, 60, "Canvas", -1, "", Links()),
        Record(1, 10, 30, 10, 30, "Knob", 0, "", Links(0)),
    };
    PluginGUI gui(&mPlugin, table, 2);
    gui.OpenPort(&mWindow, &mWindow, &mWindow);
    // The host closes the very port that the running call is drawing on, so its deletion has to
    // wait until that call has returned.
    mHost.mOnChange = [&](int) {
        gui.ClosePort();
        gui.OpenPort(&mWindow, &mWindow, &mWindow);
    };
    // The mouse is straight above the knob's centre, which the drag turns into 0.5.
    mWindow.SetMouse(20, 10);
    gui.MouseButton(20, 20, 0, true);
    // The drag writes, the host swaps the port, and the drag's drawing and EndDraw still use the old one.
    gui.TrackMouse();
    EXPECT_EQ(mHost.mChanges, std::vector<int>{0});
    EXPECT_FLOAT_EQ(mPlugin.GetParameter(0), 0.5f);
    // The port opened inside the callback is the one that remains.
    EXPECT_NE(gui.GetPort(), nullptr);
}

// The origin is added to the table's coordinates, not to the current ones: 15 + 20 = 35 and 17 +
// 30 = 47. Going back to 0, 0 therefore restores the table's rectangles exactly.
TEST_F(PluginGUITest, SetOriginMovesTheTreeRelativeToTheTablePosition)
{
    const LayoutRecord table[] = {
        Record(0, 5, 105, 7, 57, "Canvas", -1, "", Links()),
        Record(1, 15, 25, 17, 27, "Recorder", 0, "", Links()),
    };
    PluginGUI gui(&mPlugin, table, 2);
    Rect rect;
    gui.SetOrigin(20, 30);
    gui.GetView(1)->GetRect(&rect);
    EXPECT_EQ(rect.left, 35);
    EXPECT_EQ(rect.top, 47);
    gui.SetOrigin(0, 0);
    gui.GetRoot()->GetRect(&rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.right, 105);
    EXPECT_EQ(rect.top, 7);
    EXPECT_EQ(rect.bottom, 57);
    gui.GetView(1)->GetRect(&rect);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 17);
}

// Stands in for the window frame that shows the parameter's name as a tool tip.
struct TipWatcher {
    void Changed(View* view, iGUI* /*port*/)
    {
        char name[64] = {};
        view->GetMouseoverText(name, sizeof name);
        // The view's mouse-over state has already changed when the functor runs, so the sign tells
        // entering from leaving.
        mTips.push_back(std::string(view->IsMouseOver() ? "+" : "-") + name);
    }
    Strings mTips;
};

TEST_F(PluginGUITest, MouseoverFunctorsReachEveryViewAndNameTheirParameter)
{
    const LayoutRecord table[] = {
        Record(0, 0, 100, 0, 100, "Canvas", -1, "", Links()),
        Record(1, 10, 20, 10, 20, "Recorder", 0, "", Links(1)),
        Record(2, 30, 40, 10, 20, "Recorder", 0, "", Links(3, 0)),
    };
    PluginGUI gui(&mPlugin, table, 3);
    TipWatcher watcher;
    gui.SetMouseoverFunctor(&watcher, &TipWatcher::Changed);
    gui.SetPort(&mPort);
    gui.MouseMove(15, 15);
    gui.MouseMove(35, 15);
    gui.MouseMove(35, 16);
    // Leaving view 1 is reported before entering view 2, and the last move stays inside view 2 and
    // reports nothing. View 2 is bound to 3 and 0 and takes its name from the first link, "Pan".
    EXPECT_EQ(watcher.mTips, (Strings{"+Gain", "-Gain", "+Pan"}));
    gui.SetPort(nullptr);
}

TEST_F(PluginGUITest, AnEditorStopsObservingWhenItGoes)
{
    const LayoutRecord table[] = {Record(0, 0, 10, 0, 10, "Recorder", -1, "", Links(0))};
    RecordingObserver observer;
    {
        PluginGUI gui(&mPlugin, table, 1);
        mPlugin.AddObserver(&observer);
    }
    // The editor registered before the observer and is gone now. The write must skip it and still
    // reach the observer that was added after it.
    mPlugin.SetParameter(0, 0.3f);
    EXPECT_EQ(observer.mChanges, std::vector<int>{0});
    mPlugin.RemoveObserver(&observer);
}

class BitmapCacheTest : public PluginGUITest {
protected:
    void SetUp() override
    {
        // Has to come first, because the base set-up empties the archive that the next lines fill.
        PluginGUITest::SetUp();
        AddBitmap("Enable.bmp", 4, 3, 0x00FF00);
        AddBitmap("ButtonLitMask.bmp", 4, 3, 0x808080);
        // Nine bytes that are present in the archive but cannot be decoded as a BMP.
        AddRawEntry("Broken.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    }

    static constexpr LayoutRecord Table(int id, const char* className, int32_t parent, const char* args)
    {
        return LayoutRecord{id, 0, 10, 0, 10, className, parent, 0, args, Links()};
    }
};

// The cache is shared by all editors and keyed by the name up to the first line feed, so
// "Enable.bmp", "Enable.bmp\n" and "Enable.bmp\nanything" lead to the same object.
TEST_F(BitmapCacheTest, OneNameIsDecodedOnceAndSharedByEveryLayout)
{
    const LayoutRecord first[] = {
        Table(0, "Canvas", -1, "Enable.bmp"),
        Table(1, "Canvas", 0, "Enable.bmp\nButtonLitMask.bmp"),
    };
    const LayoutRecord second[] = {Table(0, "Canvas", -1, "Enable.bmp\n")};
    // The counters are static, so the checks below need every earlier editor to be gone.
    ASSERT_EQ(PluginGUI::GetInstanceCount(), 0);
    auto a = std::make_unique<PluginGUI>(&mPlugin, first, 2);
    auto b = std::make_unique<PluginGUI>(&mPlugin, second, 1);
    // Three canvases ask for one name. The second piece of view 1's arguments is not loaded by
    // "Canvas", or the count would be 2.
    EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 1);

    Bitmap* enable = PluginGUI::GetBitmap("Enable.bmp");
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(PluginGUI::GetBitmap("Enable.bmp\nanything"), enable);
    EXPECT_EQ(enable->GetWidth(), 4);
    EXPECT_EQ(enable->GetHeight(), 3);
    // Cached bitmaps are NamedBitmap objects, which makes the downcast valid; the stored name
    // excludes what follows the line feed.
    EXPECT_STREQ(static_cast<PluginGUI::NamedBitmap*>(enable)->GetName(), "Enable.bmp");
    EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 1);
    EXPECT_EQ(PluginGUI::GetBitmap("enable.bmp"), nullptr) << "names compare case-sensitively";
}

TEST_F(BitmapCacheTest, MissingNamesAreNotCachedAndUndecodableOnesAreCachedEmpty)
{
    // An editor without views is enough to keep the cache alive between the requests.
    PluginGUI gui(&mPlugin, nullptr, 0);
    EXPECT_EQ(PluginGUI::GetBitmap("Missing.bmp"), nullptr);
    EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 0);
    AddBitmap("Missing.bmp", 2, 2, 0x0000FF);
    EXPECT_NE(PluginGUI::GetBitmap("Missing.bmp"), nullptr) << "a later request searches the archive again";

    Bitmap* broken = PluginGUI::GetBitmap("Broken.bmp");
    ASSERT_NE(broken, nullptr);
    // A failed decode leaves a bitmap of 0 by 0, not a null pointer, so callers have to check the
    // size as well.
    EXPECT_EQ(broken->GetWidth(), 0);
    EXPECT_EQ(broken->GetHeight(), 0);
    EXPECT_EQ(PluginGUI::GetBitmap("Broken.bmp"), broken);
    // The entries are "Missing.bmp", found on the second try, and the empty "Broken.bmp".
    EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 2);
}

// The number of living editors decides the cache's lifetime: with four of them, the first three
// destructions leave the bitmap cached and the fourth removes it. Pointers from GetBitmap must not
// be kept beyond that.
TEST_F(BitmapCacheTest, TheLastEditorEmptiesTheCacheAndANewOneFillsItAgain)
{
    const LayoutRecord table[] = {Table(0, "Canvas", -1, "Enable.bmp")};
    std::vector<std::unique_ptr<PluginGUI>> layouts;
    for (int i = 0; i < 4; ++i)
        layouts.push_back(std::make_unique<PluginGUI>(&mPlugin, table, 1));
    EXPECT_EQ(PluginGUI::GetInstanceCount(), 4);
    for (int i = 0; i < 3; ++i) {
        layouts.pop_back();
        EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 1);
    }
    layouts.pop_back();
    EXPECT_EQ(PluginGUI::GetInstanceCount(), 0);
    EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 0);

    PluginGUI again(&mPlugin, table, 1);
    EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 1);
    EXPECT_EQ(PluginGUI::GetBitmap("Enable.bmp")->GetWidth(), 4);
}

// GetResource reports failure twice over, by a null pointer and a size of 0. The size is set to -1
// before each call so that a 0 must have been written by it.
TEST_F(BitmapCacheTest, RawResourcesComeFromTheArchiveAndAFailedOneHasNoSize)
{
    int size = -1;
    const uint8_t* bytes = PluginGUI::GetResource("Broken.bmp", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(std::memcmp(bytes, "not a bmp", 9), 0);

    size = -1;
    EXPECT_EQ(PluginGUI::GetResource("Nothing.bmp", &size), nullptr);
    EXPECT_EQ(size, 0);

    // An entry whose data block could not be had.
    g_Resources.Add(new ResourceEntry("Lost.bmp", 4096, std::shared_ptr<const uint8_t[]>(), 0));
    size = -1;
    // The entry is found and claims 4096 bytes but has no data, so it is treated like a missing
    // one: its claimed size is not reported and no bitmap is made.
    EXPECT_EQ(PluginGUI::GetResource("Lost.bmp", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(PluginGUI::GetBitmap("Lost.bmp"), nullptr);
}

} // namespace
