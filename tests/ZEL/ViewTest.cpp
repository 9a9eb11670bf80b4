/*
 * Exercises a tree of views: hit testing, drawing order, mouse, key and tick routing, hover, drags
 * and focus, and then the registry that creates views by class name. Calls enter at the root,
 * which passes them down, and Probe children write what reaches them into one shared log, so a
 * test compares order as well as content. MemoryWindow supplies the mouse button state, and
 * FakeOwner records what a view asks of its owner. The registry outlives a single test, so
 * registering again must be harmless.
 */
#include "ZEL/LayoutRecord.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/GUI.h"
#include "ZEL/Static.h"
#include "ZEL/View.h"
#include "ZEL/ViewClasses.h"
#include "ZelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zeltest::FakeOwner;

namespace {

using Log = std::vector<std::string>;

// A view that writes each routed call into a shared log, tagged with its name.
class Probe : public View {
public:
    Probe(const char* name, const Rect& rect, Log* log) : View(rect, nullptr), mName(name), mLog(log) {}

    void Note(const std::string& what) { mLog->push_back(mName + " " + what); }
    void OnMouseButton(int32_t, int32_t, int, bool down, iGUI*) override { Note(down ? "press" : "release"); }
    // The note is written before the base class runs, so in the log it comes ahead of the functor
    // that View calls. Without the forward, neither the hover flag nor the functor would work.
    void SetMouseOver(bool over, iGUI* port) override
    {
        Note(over ? "over" : "out");
        View::SetMouseOver(over, port);
    }
    void Drag(iGUI*) override { Note("drag"); }
    void EndDrag(iGUI*) override { Note("end"); }
    void OnKey(int key, int, iGUI*) override { Note("key " + std::to_string(key)); }
    // The base class passes the tick on to the children, so noting first puts a parent ahead of
    // them in the log.
    void Tick(iGUI* port) override
    {
        Note("tick");
        View::Tick(port);
    }
    void Draw(iGUI* port) override
    {
        Note("draw");
        View::Draw(port);
    }

private:
    std::string mName;
    Log* mLog;
};

class TreeTest : public testing::Test {
protected:
    Log log;
    MemoryWindow window{200, 200};
    GUI port{&window, &window, &window};
    // The children are created with new and handed to the root. The log is declared before the
    // root and is therefore destroyed after it, so it outlasts the views that point to it.
    View root{Rect{0, 100, 0, 100}, nullptr};
    // A and B overlap from 30 to 40 in both directions, which gives the hit tests a point that
    // lies in both.
    Probe* a = new Probe("A", {10, 40, 10, 40}, &log);
    Probe* b = new Probe("B", {30, 60, 30, 60}, &log);

    void SetUp() override
    {
        root.AddChild(a);
        root.AddChild(b);
    }
};

TEST(ViewContains, AllFourEdgesAreInside)
{
    // The order is left, right, top, bottom. For hit testing the right and bottom edges belong to
    // the view, so (20, 40) is inside and (21, 35) is not.
    const View view(Rect{10, 20, 30, 40}, nullptr);
    struct Case {
        int32_t x, y;
        bool inside;
    };
    const Case cases[] = {
        {10, 30, true}, {20, 40, true}, {20, 30, true}, {10, 40, true}, {15, 35, true},
        {9, 35, false}, {21, 35, false}, {15, 29, false}, {15, 41, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(TreeTest, EarlierSiblingWinsTheHitAndHiddenViewsAreSkipped)
{
    // The point lies in both children and the earlier one takes it, although the later one is
    // drawn on top. Changing either order changes which view answers a click on the overlap.
    EXPECT_EQ(root.FindViewAt(35, 35), a);
    EXPECT_EQ(root.FindViewAt(60, 60), b);
    EXPECT_EQ(root.FindViewAt(80, 80), &root);
    EXPECT_EQ(root.FindViewAt(101, 50), nullptr);

    // Child rectangles use the same coordinates as the root, not offsets from the parent: C lies
    // within A at 12 to 14. Hiding A takes C out of the search as well, so (13, 13) falls through
    // to the root.
    auto* inner = new Probe("C", {12, 14, 12, 14}, &log);
    a->AddChild(inner);
    EXPECT_EQ(root.FindViewAt(14, 14), inner);
    a->SetHidden(true, &port);
    EXPECT_EQ(root.FindViewAt(35, 35), b);
    EXPECT_EQ(root.FindViewAt(13, 13), &root);
}

TEST_F(TreeTest, LaterSiblingsDrawOnTopAndHiddenOnesNotAtAll)
{
    root.Draw(&port);
    EXPECT_EQ(log, (Log{"A draw", "B draw"}));
    log.clear();
    b->SetHidden(true, &port);
    root.Draw(&port);
    EXPECT_EQ(log, (Log{"A draw"}));
    // B was skipped and not drawn, yet the root counts as up to date, because hidden views are
    // left out of the dirty check.
    EXPECT_FALSE(root.IsDirty());
}

TEST_F(TreeTest, HiddenDirtyDescendantDoesNotMakeTheTreeDirty)
{
    root.Draw(&port);
    EXPECT_FALSE(root.IsDirty());
    b->SetHidden(true, &port);
    // Marking a hidden view dirty must not show at the root, or the tree would ask for redraws
    // that draw nothing.
    b->Invalidate();
    EXPECT_FALSE(root.IsDirty());
    a->Invalidate();
    EXPECT_TRUE(root.IsDirty());
}

TEST_F(TreeTest, PressesGoToTheDeepestViewButNotToTheRootItself)
{
    // The second point hits only the root and the third lies outside it, so neither reaches a
    // probe.
    root.OnMouseButton(20, 20, 0, true, &port);
    root.OnMouseButton(80, 80, 0, true, &port);
    root.OnMouseButton(150, 150, 0, false, &port);
    EXPECT_EQ(log, (Log{"A press"}));
}

TEST(ViewOptionClick, ResetsTheDeepestViewsParameters)
{
    FakeOwner owner;
    const LayoutRecord records[] = {zeltest::MakeRecord(0, 0, 100, 0, 100), zeltest::MakeRecord(1, 10, 20, 10, 20)};
    View root(&records[0], &owner);
    root.AddChild(new View(&records[1], &owner));
    // Unlike a button press, an option click also acts on the root itself: (15, 15) resets 1, the
    // child, and (50, 50) resets 0, the root. The point outside resets nothing.
    root.OnOptionClick(15, 15, nullptr);
    root.OnOptionClick(50, 50, nullptr);
    root.OnOptionClick(500, 50, nullptr);
    EXPECT_EQ(owner.resets, (std::vector<int>{1, 0}));
}

struct HoverTarget {
    Log* log;
    // Reads the flag from the view, so the functor must be called after the hover state has
    // changed.
    void Told(View* view, iGUI*) { log->push_back(view->IsMouseOver() ? "told over" : "told out"); }
};

TEST_F(TreeTest, HoverTellsTheViewLeftBeforeTheViewEntered)
{
    HoverTarget target{&log};
    b->SetMouseoverFunctor(&target, &HoverTarget::Told);
    // The five moves enter A, cross to B, stay in B, leave the tree and come back to B. The third
    // adds nothing to the log, since only a change of view is told. In the crossing, A is told out
    // before B is told over.
    root.OnMouseMove(15, 15, &port);
    root.OnMouseMove(55, 55, &port);
    root.OnMouseMove(56, 56, &port);
    root.OnMouseMove(150, 150, &port);
    root.OnMouseMove(55, 55, &port);
    EXPECT_EQ(log, (Log{"A over", "A out", "B over", "told over", "B out", "told out", "B over", "told over"}));
    EXPECT_EQ(root.GetHovered(), b);
}

TEST_F(TreeTest, DragsFollowTheButtonThenEndOnce)
{
    // TrackMouse reads the button from the window on each call. Two calls with it down give two
    // drags; the first call after release gives one last drag and then the end, and clears
    // tracking, so the fourth call does nothing.
    a->SetTracking(true);
    window.SetButton(true);
    root.TrackMouse(&port);
    root.TrackMouse(&port);
    window.SetButton(false);
    root.TrackMouse(&port);
    root.TrackMouse(&port);
    EXPECT_EQ(log, (Log{"A drag", "A drag", "A drag", "A end"}));
    EXPECT_FALSE(a->IsTracking());
}

TEST_F(TreeTest, HidingATrackingViewEndsItsDrag)
{
    a->SetTracking(true);
    window.SetButton(true);
    // Hiding ends the drag at once, even with the button still down. Hiding again must not end it
    // twice, and TrackMouse finds no view left to drag.
    a->SetHidden(true, &port);
    a->SetHidden(true, &port);
    root.TrackMouse(&port);
    EXPECT_EQ(log, (Log{"A end"}));
}

TEST_F(TreeTest, FocusIsExclusiveAndKeysGoToTheFocusedView)
{
    a->SetFocus(true);
    // The draw clears the dirty flags, so A being dirty afterwards comes from losing the focus to
    // B, which must redraw it.
    root.Draw(&port);
    b->SetFocus(true);
    EXPECT_FALSE(a->HasFocus());
    EXPECT_TRUE(a->IsDirty());
    EXPECT_EQ(root.FindFocused(), b);
    root.OnKey(65, 0, &port);
    // The earlier draw has left entries in the log, so only the last one is compared.
    EXPECT_EQ(log.back(), "B key 65");
}

TEST_F(TreeTest, TicksReachEveryViewHiddenOnesIncluded)
{
    b->SetHidden(true, &port);
    // Hiding stops drawing and hits but not ticks, so B is reached although it was hidden just
    // before.
    root.Tick(&port);
    EXPECT_EQ(log, (Log{"A tick", "B tick"}));
}

TEST_F(TreeTest, MovingATreeMovesEveryViewAndMarksItDirty)
{
    root.Draw(&port);
    // B starts at 30, 30, so the move takes it to 35, 25. Its width stays 60 - 30 = 30, which does
    // not count the right edge even though a hit test does.
    root.Move(5, -5);
    Rect rect;
    b->GetRect(&rect);
    EXPECT_EQ(rect.left, 35);
    EXPECT_EQ(rect.top, 25);
    EXPECT_EQ(b->GetWidth(), 30);
    EXPECT_TRUE(root.IsDirty());
}

TEST_F(TreeTest, RemovedChildIsNoLongerHovered)
{
    root.OnMouseMove(15, 15, &port);
    // The root must drop its hover pointer here, or it would keep pointing at a view that is
    // deleted below. Removal also gives the child back to the caller, which is why the test
    // deletes it.
    root.RemoveChild(a);
    EXPECT_EQ(root.GetHovered(), nullptr);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root.GetNumChildren(), 1);
    EXPECT_EQ(root.GetChild(1), nullptr);
    delete a;
}

TEST(ViewRegistry, MakesAPlainViewFromItsRecord)
{
    // Create finds only names that are already registered, and a test may run on its own, so each
    // registry test registers for itself.
    RegisterViewClasses();
    const LayoutRecord record = zeltest::MakeRecord(7, 1, 2, 3, 4, "View");
    std::unique_ptr<View> view(View::Create(&record, nullptr));
    Rect rect;
    view->GetRect(&rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.right, 2);
    EXPECT_EQ(rect.top, 3);
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(view->GetId(), 7);
    EXPECT_EQ(view->FindById(7), view.get());
    EXPECT_EQ(view->FindById(8), nullptr);
}

TEST(ViewRegistry, RegistersTheStaticTextView)
{
    RegisterViewClasses();
    RegisterViewClasses();
    const LayoutRecord record = zeltest::MakeRecord(2, 0, 97, 0, 8, "Static");
    std::unique_ptr<View> view(View::Create(&record, nullptr));
    EXPECT_NE(dynamic_cast<Static*>(view.get()), nullptr);
    EXPECT_EQ(view->GetWidth(), 97);
}

View* MakeProbeForRegistry(const LayoutRecord* record, ViewOwner*)
{
    // The id 99 marks views from this factory, so a test can tell which one ran.
    auto* view = new View(record, nullptr);
    view->SetId(99);
    return view;
}

TEST(ViewRegistry, FirstRegistrationOfANameWins)
{
    RegisterViewClasses();
    // The name is taken, so this call has no effect and the view keeps the id 7 from its record.
    // Were it to replace the first factory, later tests in the same process would get views with
    // the id 99.
    View::RegisterClass("View", MakeProbeForRegistry);
    const LayoutRecord record = zeltest::MakeRecord(7, 1, 2, 3, 4, "View");
    std::unique_ptr<View> view(View::Create(&record, nullptr));
    EXPECT_EQ(view->GetId(), 7);
}

TEST(ViewRegistryDeathTest, UnknownClassEndsTheProgramWithTheAssertion)
{
    RegisterViewClasses();
    const LayoutRecord record = zeltest::MakeRecord(0, 0, 1, 0, 1, "cvNoSuchKnob");
    // The statement runs in a child process, and the pattern is matched against what that process
    // writes to the error stream. The anchors require this line to be the whole output.
    EXPECT_DEATH(View::Create(&record, nullptr), "^ZEL/ZEL/ViewLib:39: failed assertion `view != NULL'\n$");
    // Class names are case-sensitive: "view" is unknown although "View" is registered.
    const LayoutRecord lowercase = zeltest::MakeRecord(0, 0, 1, 0, 1, "view");
    EXPECT_DEATH(View::Create(&lowercase, nullptr), "failed assertion `view != NULL'");
}

TEST(ViewMouseover, NamesTheParameterOfTheFirstLink)
{
    FakeOwner owner;
    LayoutRecord record = zeltest::MakeRecord(0, 0, 1, 0, 1);
    // The text comes from the first link alone: the owner is asked once, for 42, as the list of
    // requests at the end confirms.
    record.links[0] = 42;
    record.links[1] = -1;
    View view(&record, &owner);
    char text[32] = "unchanged";
    view.GetMouseoverText(text, sizeof text);
    EXPECT_STREQ(text, "Param 42");

    // A view made from a bare rectangle has no record and so no link. It must leave the caller's
    // buffer as it was and not ask the owner.
    View bare(Rect{0, 1, 0, 1}, &owner);
    char untouched[32] = "unchanged";
    bare.GetMouseoverText(untouched, sizeof untouched);
    EXPECT_STREQ(untouched, "unchanged");
    EXPECT_EQ(owner.nameRequests, (std::vector<int>{42}));
}

} // namespace
