// The controller's unit switching: saving the old unit's defaults, opening the new one and handing the
// GUI to the frame its mode asks for.
#include "app/AppController.h"

#include "app/AppControllerShared.h"
#include "app/AppParameters.h"
#include "app/AppTexts.h"

#include <algorithm>

using app_controller::Hal;

void AppController::SelectUnit(unsigned n)
{
    CorvaneHAL& hal = Hal();
    // A menu built before a unit left may offer an index the list no longer has: its all-ones GUID would
    // become the current unit, which never opens.
    if (n >= static_cast<unsigned>(std::max(hal.GetDeviceCount(), 0)))
        return;
    const uint64_t guid = hal.GetDeviceGUID(static_cast<int>(n));
    if (guid == hal.mGUID)
        return;
    const bool wasFloating = mUI.IsFrameShown(AppFrame::kFloat);
    mUI.DetachGUI(AppFrame::kFloat);
    mUI.DetachGUI(AppFrame::kMain);
    SetFrameTitles(AppTexts::kChangingUnit);
    SaveDefaultsFile(hal.mGUID);
    if (hal.Reopen(guid))
        LoadDefaultsFile(guid);
    SwitchFrames(wasFloating, GetParameter(AppParam::kFloatWindowMode) > 0.0f);
}

void AppController::SwitchFrames(bool wasFloating, bool nowFloating)
{
    if (wasFloating != nowFloating)
        mUI.HandOver(wasFloating ? AppFrame::kFloat : AppFrame::kMain,
                     wasFloating ? AppFrame::kMain : AppFrame::kFloat);
    const AppFrame frame = nowFloating ? AppFrame::kFloat : AppFrame::kMain;
    mUI.SelectGUI(frame, false);
    mUI.AttachGUI(frame);
}
