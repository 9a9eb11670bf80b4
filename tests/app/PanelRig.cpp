/*
 * Puts the application controller, three real layouts and two in-memory windows together so that a
 * test can drive the panel without a display. Calls from the controller arrive through the
 * overrides that take an AppFrame, which Find turns into a window. Parameter changes travel the
 * other way: an attached window observes the plugin and answers by switching its layout or handing
 * over to its partner. The two windows share the three layouts, and a layout holds one port, so a
 * window has to give its port up before the other lends its own. Start and Quit depend on their
 * order of steps.
 */
#include "PanelRig.h"

#include "ZEL/PPlugIn.h"
#include "ZEL/ResourceFile.h"
#include "app/AppParameters.h"
#include "app/LayoutChoice.h"
#include "app/WindowReaction.h"
#include "controls/CorvaneGUI.h"
#include "controls/cvRegistry.h"
#include "model/CorvanePlugin.h"
#include "unit/CorvaneHAL.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The largest layout; the smaller ones draw into its top-left corner.
constexpr int kSurfaceWidth = 704;
constexpr int kSurfaceHeight = 394;

CorvaneHAL& Hal()
{
    return *CorvaneHAL::Instance();
}

// The layouts share one cache of decoded images, emptied when the last layout goes: a layout that lives as
// long as the test program keeps the skin decoded once for every rig.
void KeepSkinDecoded()
{
    // The model is declared before the layout because the layout takes its address; on destruction
    // the layout goes first.
    struct Keeper {
        CorvanePlugin model;
        ConnectionLostGUI layout{&model};
    };
    static Keeper keeper;
}

} // namespace

RigWindow::RigWindow(PanelRig& rig, RigWindow* partner) : mRig(rig), mSurface(kSurfaceWidth, kSurfaceHeight)
{
    // Runs before the partner is linked, so this first choice concerns this window alone. Start
    // selects again once both are linked.
    SelectGUI(false);
    SetPluginGUI(mCurrent);
    if (partner) {
        mPartner = partner;
        partner->mPartner = this;
    }
}

RigWindow::~RigWindow()
{
    DetachGUI();
    if (mPartner)
        mPartner->mPartner = nullptr;
}

void RigWindow::SetPluginGUI(PluginGUI* gui)
{
    if (mLent)
        mLent->SetPort(nullptr);
    mLent = gui;
    if (gui) {
        gui->SetPort(&mPort);
        gui->SetOrigin(0, 0);
    }
}

void RigWindow::SelectGUI(bool attach)
{
    CorvaneGUI* const layouts[] = {mRig.Normal(), mRig.Shrink(), mRig.AC3()};
    // The array order has to match the index that LayoutChoice::For returns. The rate is asked of
    // the unit itself and does not come from the selector parameter.
    CorvaneGUI* chosen = layouts[LayoutChoice::For(Hal().GetSampleRate(), mRig.Facade().GetParameter(AppParam::kShrinkMode))];
    // Detaching and attaching go in as callbacks because both work on mCurrent: the old layout
    // must be detached while mCurrent still points to it, the new one attached after the change.
    LayoutChoice::Switch(mCurrent, mPartner ? &mPartner->mCurrent : nullptr, chosen, attach,
                         [this] { DetachGUI(); }, [this] { AttachGUI(); });
}

void RigWindow::AttachGUI()
{
    if (!mCurrent)
        return;
    // Lends the port again even if this layout already holds it. The window starts observing
    // afterwards, so writes the controls make while the port is lent don't come back to it as
    // ParameterChanged.
    SetPluginGUI(mCurrent);
    mCurrent->GetPlugin()->AddObserver(this);
    mAttached = true;
    UpdateUnitName();
    UpdateADATParameters();
    Hal().GetHardwareMonitoring();   // the monitoring menu reads the unit
}

void RigWindow::DetachGUI()
{
    // Stops observing before the port is taken back, for the same reason as in AttachGUI. Also
    // runs on a window that was never attached, since its constructor has already lent a port.
    if (mCurrent) {
        mCurrent->GetPlugin()->RemoveObserver(this);
        mCurrent->SetPort(nullptr);
    }
    mAttached = false;
    SetPluginGUI(nullptr);
}

void RigWindow::UpdateADATParameters()
{
    // As the control window does: the controller sets them from the unit.
    mRig.App().SetAvailabilityFromUnit();
}

void RigWindow::UpdateUnitName()
{
    // The buffer starts zeroed and strnlen stops at its end, so a name that fills it without a
    // terminator is still read within bounds. A failed read leaves the shown name as it was.
    char name[CorvaneHAL::kUnitNameBytes] = {};
    if (Hal().GetUnitName(Hal().mGUID, name, sizeof name))
        SetUnitName(std::string(name, strnlen(name, sizeof name)));
}

void RigWindow::SetUnitName(const std::string& name)
{
    if (mCurrent)
        mCurrent->SetUnitName(name);
}

void RigWindow::Idle()
{
    if (!mLent)
        return;
    // The pointer is followed first, so whatever it changes is painted in the same pass.
    mLent->TrackMouse();
    if (mLent->IsDirty())
        mLent->Paint();
}

void RigWindow::HandOverToPartner()
{
    if (!mPartner)
        return;
    RigWindow* partner = mPartner;
    // Detach comes before the partner's attach: if both show the same layout, detaching later
    // would take away the port the partner had just lent.
    DetachGUI();
    shown = false;
    partner->shown = true;
    partner->AttachGUI();
}

void RigWindow::ParameterChanged(int index)
{
    switch (ReactToParameter(index, &mRig.Facade())) {
    case WindowReaction::kHandOver:
        HandOverToPartner();
        break;
    case WindowReaction::kSelectLayout:
        SelectGUI(true);
        break;
    case WindowReaction::kUnitMenu:   // the rig has no unit menu
    case WindowReaction::kNone:
        break;
    }
}

PanelRig::PanelRig()
{
    // A modal loop runs idle processing, and so the heartbeat.
    duringModal = [this] { Passes(passesPerModal); };
    RegisterCorvaneControls();
#ifdef CORVANE_SKIN_ARCHIVE
    // The resources are global and outlast a rig, so a later rig finds them loaded. A failed load
    // marks the test as failed but lets it run on.
    if (g_Resources.GetCount() == 0) {
        EXPECT_EQ(g_Resources.Load(CORVANE_SKIN_ARCHIVE), 0) << CORVANE_SKIN_ARCHIVE;
    }
#endif
    KeepSkinDecoded();
}

PanelRig::~PanelRig()
{
    if (mApp)
        Quit();
}

void PanelRig::Start(const std::string& commandLineFile)
{
    mApp = std::make_unique<AppController>(*this);
    if (!commandLineFile.empty())
        mApp->SetCommandLineFile(commandLineFile);
    // The layouts need the plugin that CreateModel makes, and the facade needs the normal layout.
    // The start-up file is read before the windows exist, so its values already count when they
    // choose a layout and when the float mode is read.
    mApp->CreateModel();
    CorvanePlugin* plugin = mApp->GetPlugin();
    mAC3GUI = std::make_unique<CorvaneAC3GUI>(plugin);
    mShrinkGUI = std::make_unique<CorvaneShrinkGUI>(plugin);
    mNormalGUI = std::make_unique<CorvaneNormalGUI>(plugin);
    mApp->CreateFacade(mNormalGUI.get());
    mApp->LoadStartupFile();

    mFloat = std::make_unique<RigWindow>(*this, nullptr);
    mMain = std::make_unique<RigWindow>(*this, mFloat.get());
    mFloat->SelectGUI(false);
    mMain->SelectGUI(false);
    RigWindow* shown = mMain.get();
    RigWindow* hidden = mFloat.get();
    if (Facade().GetParameter(AppParam::kFloatWindowMode) > 0.0f)
        std::swap(shown, hidden);
    // The hidden window's constructor lent its port to a layout the shown one may use too, so it
    // lets go before the shown one attaches.
    hidden->DetachGUI();
    hidden->shown = false;
    shown->shown = true;
    shown->AttachGUI();

    mApp->ShowFirstState();
}

void PanelRig::Quit()
{
    // The windows reach the plugin through their layouts when they detach, so windows go first,
    // then layouts, then the model. Resetting mApp last makes IsRunning false, which keeps the
    // destructor from quitting twice.
    mApp->FreezeForExit();
    // Deleting either window deletes both; each detaches as it goes.
    mMain.reset();
    mFloat.reset();
    mApp->BeginExit();
    mNormalGUI.reset();
    mAC3GUI.reset();
    mShrinkGUI.reset();
    mApp->DestroyModel();
    mApp.reset();
}

void PanelRig::Passes(int count)
{
    for (int k = 0; k < count; ++k)
        mApp->ProcessIdle();
}

float PanelRig::Get(int index)
{
    return Facade().GetParameter(index);
}

void PanelRig::Edit(int index, float normalised)
{
    // The value is stored before the change is announced, so those who hear of it read the new
    // one.
    mApp->GetPlugin()->GetParameterObject(index)->SetNormalized(normalised);
    mApp->GetPlugin()->ParameterChanged(index, true);
}

RigWindow* PanelRig::Find(AppFrame frame) const
{
    // Null before Start has stored the window and after Quit; callers check for it.
    return frame == AppFrame::kFloat ? mFloat.get() : mMain.get();
}

RigWindow* PanelRig::Attached()
{
    for (RigWindow* window : {mMain.get(), mFloat.get()})
        if (window && window->IsAttached())
            return window;
    return nullptr;
}

CorvaneGUI* PanelRig::Normal() const
{
    return mNormalGUI.get();
}

CorvaneGUI* PanelRig::Shrink() const
{
    return mShrinkGUI.get();
}

CorvaneGUI* PanelRig::AC3() const
{
    return mAC3GUI.get();
}

PPlugIn& PanelRig::Facade() const
{
    return *mApp->GetFacade();
}

void PanelRig::SelectGUI(AppFrame frame, bool attach)
{
    if (RigWindow* window = Find(frame))
        window->SelectGUI(attach);
}

void PanelRig::AttachGUI(AppFrame frame)
{
    if (RigWindow* window = Find(frame))
        window->AttachGUI();
}

void PanelRig::DetachGUI(AppFrame frame)
{
    if (RigWindow* window = Find(frame))
        window->DetachGUI();
}

void PanelRig::UpdateADATParameters(AppFrame frame)
{
    if (RigWindow* window = Find(frame))
        window->UpdateADATParameters();
}

void PanelRig::UpdateUnitName(AppFrame frame)
{
    if (RigWindow* window = Find(frame))
        window->UpdateUnitName();
}

void PanelRig::SetUnitName(AppFrame frame, const std::string& name)
{
    if (RigWindow* window = Find(frame))
        window->SetUnitName(name);
}

bool PanelRig::IsFrameShown(AppFrame frame)
{
    RigWindow* window = Find(frame);
    return window && window->shown;
}

void PanelRig::HandOver(AppFrame from, AppFrame to)
{
    RigWindow* source = Find(from);
    RigWindow* target = Find(to);
    if (!source || !target)
        return;
    // Moves only the shown flags, unlike HandOverToPartner, which also detaches and attaches. If
    // either window is absent, neither flag changes.
    source->shown = false;
    target->shown = true;
}

void PanelRig::DeliverIdle()
{
    for (RigWindow* window : {mFloat.get(), mMain.get()})
        if (window)
            window->Idle();
}

void RigTest::TearDown()
{
    if (mRig.IsRunning())
        mRig.Quit();
}

void RigTest::MakeWorld(const platform::sim::SimScenario& scenario)
{
    mWorld = std::make_unique<SimFixture>(scenario);
}

void RigTest::Press(int index)
{
    // Anything but zero counts as on, so 0.5 goes to 0 and not to 1.
    mRig.Edit(index, mRig.Get(index) != 0.0f ? 0.0f : 1.0f);
}
