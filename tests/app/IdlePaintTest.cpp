// The heartbeat with the four layouts shown on memory windows: what an idle panel paints, and whether a
// picture painted only when a layout is dirty stays the picture a full paint gives.
#include "AppFixture.h"

#include "ZEL/MemoryWindow.h"
#include "ZEL/ResourceFile.h"
#include "controls/CorvaneGUI.h"
#include "controls/cvRegistry.h"
#include "model/CorvanePlugin.h"
#include "model/ParameterIds.h"
#include "protocol/Registers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The heartbeat refreshes lock, sync source and status every eighth pass.
constexpr int kRefreshPeriod = 8;

using LayoutMaker = std::function<std::unique_ptr<PluginGUI>(Plugin*)>;

const LayoutMaker kLayouts[] = {
    [](Plugin* p) { return std::make_unique<CorvaneNormalGUI>(p); },
    [](Plugin* p) { return std::make_unique<CorvaneShrinkGUI>(p); },
    [](Plugin* p) { return std::make_unique<CorvaneAC3GUI>(p); },
    [](Plugin* p) { return std::make_unique<ConnectionLostGUI>(p); },
};

// A layout on a memory window of its size, painted the way the window's idle handler paints it.
struct ShownLayout {
    ShownLayout(const LayoutMaker& make, Plugin* plugin) : gui(make(plugin)), window(ShowOnMemoryWindow(*gui))
    {
        window->TakeChangedArea();
    }
    ~ShownLayout() { gui->ClosePort(); }

    // True when it painted.
    bool IdlePaint()
    {
        if (!gui->IsDirty())
            return false;
        gui->Paint();
        return true;
    }

    std::unique_ptr<PluginGUI> gui;
    std::unique_ptr<MemoryWindow> window;
};

class IdlePaintTest : public AppTest {
protected:
    void SetUp() override
    {
        RegisterCorvaneControls();
        g_Resources.LoadFromMemory(nullptr, 0);
#ifdef CORVANE_SKIN_ARCHIVE
        ASSERT_EQ(g_Resources.Load(CORVANE_SKIN_ARCHIVE), 0);
#endif
    }
    void TearDown() override
    {
        mShown.clear();
        g_Resources.LoadFromMemory(nullptr, 0);
    }

    void ShowLayouts()
    {
        for (const LayoutMaker& make : kLayouts)
            mShown.push_back(std::make_unique<ShownLayout>(make, App().GetPlugin()));
    }
    // One heartbeat pass, then each layout's idle paint; the number of layouts that painted.
    int Pass()
    {
        App().ProcessIdle();
        int painted = 0;
        for (auto& shown : mShown)
            painted += shown->IdlePaint();
        return painted;
    }
    void SetSyncSource(int code) { Unit().SetCoefficient(COEFF_CLOCK_SOURCE, UnitRegisters::ClockSourceValue(code)); }
    // Each layout's picture against what painting it whole now gives: painting only dirty layouts must
    // have missed no change of the picture.
    void ExpectPicturesOfAFullPaint(const std::string& when)
    {
        for (size_t i = 0; i < mShown.size(); ++i) {
            Bitmap& surface = mShown[i]->window->Surface();
            const std::vector<uint8_t> before = Pixels(surface);
            mShown[i]->gui->Paint();
            EXPECT_TRUE(Pixels(surface) == before) << "layout " << i << " " << when;
        }
    }
    static std::vector<uint8_t> Pixels(const Bitmap& surface)
    {
        const uint8_t* bits = surface.Bits();
        const size_t size = size_t(surface.GetRowPixels()) * size_t(surface.GetHeight()) * kBytesPerPixel;
        return bits ? std::vector<uint8_t>(bits, bits + size) : std::vector<uint8_t>();
    }

    std::vector<std::unique_ptr<ShownLayout>> mShown;
};

TEST_F(IdlePaintTest, AnIdlePanelPaintsNothingAcrossAHundredPasses)
{
    StartOneUnit();
    Unit().SetSyncStatus(3);
    SetSyncSource(3);
    ShowLayouts();
    Settle();
    // The first refresh shows the source and status the unit reports; the lock, which is read for the
    // source already known, follows at the second.
    PassUntil(2 * kRefreshPeriod);
    for (auto& shown : mShown) {
        shown->IdlePaint();
        shown->window->TakeChangedArea();
    }

    int painted = 0;
    for (int pass = 0; pass < 100; ++pass)
        painted += Pass();
    EXPECT_EQ(painted, 0);
    for (auto& shown : mShown) {
        const Rect changed = shown->window->TakeChangedArea();
        EXPECT_EQ(changed.right - changed.left, 0) << "nothing reached the window";
    }
}

TEST_F(IdlePaintTest, PaintingOnlyDirtyLayoutsKeepsThePictureOfAFullPaint)
{
    StartOneUnit();
    ShowLayouts();
    Settle();
    const struct {
        int syncSource;
        bool locked;
    } steps[] = {{2, true}, {2, true}, {5, false}, {0, true}, {4, true}};
    for (const auto& step : steps) {
        SetSyncSource(step.syncSource);
        Unit().SetRunningLocked(step.locked);
        for (int pass = 0; pass < kRefreshPeriod; ++pass)
            Pass();
        ExpectPicturesOfAFullPaint("after source " + std::to_string(step.syncSource));
    }
    Edit(Param::kSyncSource, 0.5f);
    Pass();
    ExpectPicturesOfAFullPaint("after an edit of the source");
    // The inputs' enables make the sync LEDs available or not, with the source selected and without.
    for (int selected : {0, 3}) {
        SetSyncSource(selected);
        for (int pass = 0; pass < kRefreshPeriod; ++pass)
            Pass();
        for (int enable : {46, 47, 48}) {
            for (float on : {0.0f, 1.0f}) {
                Set(enable, on);
                Pass();
                ExpectPicturesOfAFullPaint("after parameter " + std::to_string(enable) + " went to " +
                                           std::to_string(on) + " with source " + std::to_string(selected));
            }
        }
    }
}

} // namespace
