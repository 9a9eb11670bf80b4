// The control panel without a display: the controller over the simulated unit, the real full, compact and
// high-rate layouts (over the generated skin when the build made one), and two stand-ins of the control
// windows on memory windows. The stand-ins lend and take back the layouts' port in the control windows'
// order, so every lending and taking back pushes every parameter to the views and the controls react as
// they do on screen (the ADAT lamps write the enables, the tabs the input group).
#pragma once
#include "app/AppController.h"
#include "AppFixture.h"
#include "model/Plugin.h"
#include "tests/support/FakeUI.h"
#include "ZEL/GUI.h"
#include "ZEL/MemoryWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CorvaneAC3GUI;
class CorvaneGUI;
class CorvaneNormalGUI;
class CorvaneShrinkGUI;
class PanelRig;
class PluginGUI;

// One control window: the layout it shows, attached (port lent, observing the plugin) or not, and its
// reactions to the window-mode, rate and AC3 parameters while attached.
class RigWindow final : public Plugin::ParameterObserver {
public:
    // Chooses its layout and lends it the port, as a new window does; shown by the rig.
    RigWindow(PanelRig& rig, RigWindow* partner);
    // A closing window detaches first.
    ~RigWindow() override;

    void SelectGUI(bool attach);
    void AttachGUI();
    void DetachGUI();
    void UpdateADATParameters();
    void UpdateUnitName();
    void SetUnitName(const std::string& name);
    // The window's idle handler: the layout follows the pointer and paints what changed.
    void Idle();

    bool IsAttached() const { return mAttached; }
    CorvaneGUI* Current() const { return mCurrent; }
    bool shown = false;

    // Plugin::ParameterObserver
    void ParameterChanged(int index) override;

private:
    // The frame's own slot: the old layout loses the port before the new one gets it.
    void SetPluginGUI(PluginGUI* gui);
    void HandOverToPartner();

    PanelRig& mRig;
    RigWindow* mPartner = nullptr;   // not owned
    CorvaneGUI* mCurrent = nullptr;  // not owned
    PluginGUI* mLent = nullptr;      // not owned
    bool mAttached = false;
    MemoryWindow mSurface;
    GUI mPort{&mSurface, &mSurface, &mSurface};
};

// The modal boxes and dialogs are the stand-in's, answered from its fields, each running the heartbeat
// `passesPerModal` times as a modal loop does.
class PanelRig final : public FakeUI {
public:
    PanelRig();
    ~PanelRig() override;

    // The start in the application's order: model, the three layouts, the facade, the start-up file, the
    // two windows (the one parameter 38 names shown and attached), the first state.
    void Start(const std::string& commandLineFile = std::string());
    // Quit as closing a window does: frozen, the windows go (each taking its layout's port back), then the
    // exit saves and the rest goes. Nothing is left running.
    void Quit();
    bool IsRunning() const { return mApp != nullptr; }
    // Heartbeat passes.
    void Passes(int count);

    AppController& App() { return *mApp; }
    float Get(int index);
    // A control's write: the host first, then the observers.
    void Edit(int index, float normalised);
    RigWindow& Window(AppFrame frame) { return frame == AppFrame::kFloat ? *mFloat : *mMain; }
    // The window that shows the mixer now; null when none is attached.
    RigWindow* Attached();

    CorvaneGUI* Normal() const;
    CorvaneGUI* Shrink() const;
    CorvaneGUI* AC3() const;
    PPlugIn& Facade() const;

    int passesPerModal = 9;

    // The window operations, acted out by the two windows.
    void SelectGUI(AppFrame frame, bool attach) override;
    void AttachGUI(AppFrame frame) override;
    void DetachGUI(AppFrame frame) override;
    void UpdateADATParameters(AppFrame frame) override;
    void UpdateUnitName(AppFrame frame) override;
    void SetUnitName(AppFrame frame, const std::string& name) override;
    bool IsFrameShown(AppFrame frame) override;
    void HandOver(AppFrame from, AppFrame to) override;
    void DeliverIdle() override;

private:
    // A window that does not exist yet (during the start) is skipped, as the application does.
    RigWindow* Find(AppFrame frame) const;

    std::unique_ptr<AppController> mApp;
    std::unique_ptr<CorvaneAC3GUI> mAC3GUI;
    std::unique_ptr<CorvaneShrinkGUI> mShrinkGUI;
    std::unique_ptr<CorvaneNormalGUI> mNormalGUI;
    std::unique_ptr<RigWindow> mFloat;
    std::unique_ptr<RigWindow> mMain;
};

// A rig over a simulated world of the test's own, with a configuration folder of its own (AppTest's).
class RigTest : public AppTest {
protected:
    void TearDown() override;

    // The world comes first; `prepare` may change it before the start (registers, a unit unplugged).
    void MakeWorld(const platform::sim::SimScenario& scenario);
    SimFixture& World() { return *mWorld; }
    uint64_t GuidOf(size_t unit) { return mWorld->World().UnitGUID(unit); }
    std::string DefaultsOf(size_t unit) { return AppController::GetDefaultsFileName(GuidOf(unit)); }
    // A push-button's write: the parameter flips.
    void Press(int index);

    std::unique_ptr<SimFixture> mWorld;
    PanelRig mRig;   // goes before the world
};
