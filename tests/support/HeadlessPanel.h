// The control panel without windows, for the benchmarks: the built-in simulated unit in virtual time, the
// controller, and the layouts, of which the full panel and the connection-lost picture are shown on memory
// windows and painted the way a window's idle handler paints them.
#pragma once

#include "app/AppController.h"
#include "controls/CorvaneGUI.h"
#include "controls/cvRegistry.h"
#include "model/CorvanePlugin.h"
#include "sim/SimScenario.h"
#include "tests/support/FakeUI.h"
#include "tests/support/SimFixture.h"
#include "unit/DebugLog.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/ResourceFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

// A layout on a memory window of its own size.
struct ShownLayout {
    explicit ShownLayout(PluginGUI* layout) : gui(layout), window(ShowOnMemoryWindow(*layout)) {}
    ~ShownLayout() { gui->ClosePort(); }
    ShownLayout(const ShownLayout&) = delete;
    ShownLayout& operator=(const ShownLayout&) = delete;

    PluginGUI* gui;   // not owned
    std::unique_ptr<MemoryWindow> window;
};

// Nothing is asked of a user, and there are no windows to move; nothing is recorded.
class HeadlessPanel final : public FakeUI {
public:
    // `tracing`: whether the unit keeps its trace, as it did for every run before it was made a test's choice.
    explicit HeadlessPanel(bool tracing) : FakeUI(false)
    {
        DebugLog::SetMode(DebugLog::kOff);
#ifdef CORVANE_SKIN_ARCHIVE
        g_Resources.Load(CORVANE_SKIN_ARCHIVE);
#endif
        RegisterCorvaneControls();
        for (size_t i = 0; i < mSim.World().UnitCount(); ++i)
            mSim.Unit(i).SetTracing(tracing);
        mController = std::make_unique<AppController>(*this);
        mController->CreateModel();
        CorvanePlugin* plugin = mController->GetPlugin();
        mAC3 = std::make_unique<CorvaneAC3GUI>(plugin);
        mShrink = std::make_unique<CorvaneShrinkGUI>(plugin);
        mNormal = std::make_unique<CorvaneNormalGUI>(plugin);
        mLost = std::make_unique<ConnectionLostGUI>(plugin);
        mController->CreateFacade(mNormal.get());
        mShown.push_back(std::make_unique<ShownLayout>(mNormal.get()));
        mShown.push_back(std::make_unique<ShownLayout>(mLost.get()));
        mController->ShowFirstState();
    }
    ~HeadlessPanel() override
    {
        mShown.clear();
        mNormal.reset();
        mShrink.reset();
        mAC3.reset();
        mLost.reset();
        mController.reset();
        g_Resources.LoadFromMemory(nullptr, 0);
    }
    HeadlessPanel(const HeadlessPanel&) = delete;
    HeadlessPanel& operator=(const HeadlessPanel&) = delete;

    // `us` of virtual time, what the main thread was handed meanwhile, then one heartbeat pass, which
    // ends in the layouts' idle handling.
    void Pass(uint64_t us)
    {
        mSim.Advance(us);
        mController->ProcessIdle();
    }
    // Layout paints so far.
    uint64_t Paints() const { return mPaints; }
    CorvaneNormalGUI& Normal() { return *mNormal; }
    MemoryWindow& NormalWindow() { return *mShown[0]->window; }

    // What each window's idle handler does.
    void DeliverIdle() override
    {
        for (const auto& shown : mShown) {
            shown->gui->TrackMouse();
            if (shown->gui->IsDirty()) {
                shown->gui->Paint();
                ++mPaints;
            }
        }
    }

private:
    // The tests' simulated world: the built-in unit, virtual time, a main thread pumped by hand.
    SimFixture mSim{platform::sim::SimScenario::BuiltIn()};
    std::unique_ptr<AppController> mController;
    std::unique_ptr<CorvaneAC3GUI> mAC3;
    std::unique_ptr<CorvaneShrinkGUI> mShrink;
    std::unique_ptr<CorvaneNormalGUI> mNormal;
    std::unique_ptr<ConnectionLostGUI> mLost;
    std::vector<std::unique_ptr<ShownLayout>> mShown;
    uint64_t mPaints = 0;
};

} // namespace bench
