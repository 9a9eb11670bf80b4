// The controller's unit switching (saving the old unit's defaults, opening the new one and handing the
// GUI to the frame its mode asks for), and the current unit as the windows read and change it.
#include "app/AppController.h"

#include "app/AppControllerShared.h"
#include "app/AppParameters.h"
#include "app/AppTexts.h"
#include "app/UpdaterLaunch.h"
#include "unit/DebugLog.h"

#include <algorithm>
#include <cstring>

using app_controller::Hal;

// Detaches both GUIs, saves the old unit's defaults, reopens on the new GUID and then puts a GUI
// back whether or not the reopening worked, as neither frame has one by then. A device count below
// zero is clamped to 0, since the cast would otherwise turn it into a huge limit that lets any
// index through.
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
    // This has to come before Reopen, while the old unit is still the open one and mGUID still
    // names it.
    SaveDefaultsFile(hal.mGUID);
    if (hal.Reopen(guid))
        LoadDefaultsFile(guid);
    SwitchFrames(wasFloating, GetParameter(AppParam::kFloatWindowMode) > 0.0f);
}

// Moves the window first, then fills it. From floating to main, HandOver gets kFloat and kMain,
// and main is selected and attached; with no change of mode only the selecting and attaching
// happen, which brings back the GUI that SelectUnit detached.
void AppController::SwitchFrames(bool wasFloating, bool nowFloating)
{
    if (wasFloating != nowFloating)
        mUI.HandOver(wasFloating ? AppFrame::kFloat : AppFrame::kMain,
                     wasFloating ? AppFrame::kMain : AppFrame::kFloat);
    const AppFrame frame = nowFloating ? AppFrame::kFloat : AppFrame::kMain;
    mUI.SelectGUI(frame, false);
    mUI.AttachGUI(frame);
}

int AppController::UnitSampleRate()
{
    return Hal().GetSampleRate();
}

bool AppController::IsModelXL() const
{
    return Hal().IsModelXL();
}

bool AppController::IsReducedAVCModel() const
{
    return Hal().mReducedAVCModel;
}

bool AppController::IsTrackMode() const
{
    return Hal().mTrackMode;
}

bool AppController::GetHardwareMonitoring()
{
    return Hal().GetHardwareMonitoring();
}

void AppController::SetHardwareMonitoring(bool on)
{
    Hal().SetHardwareMonitoring(on);
}

void AppController::SetTrackMode(bool tracking)
{
    Hal().SetTrackMode(tracking);
}

void AppController::SetReducedAVCModel(bool reduced)
{
    Hal().SetReducedAVCModel(reduced);
}

int AppController::UnitRateCode(int hz) const
{
    return AvailabilityRule::RateCode(hz, Hal().IsModelXL());
}

// Takes the reduced setting from the caller, not from mReducedAVCModel, so its effect can be
// worked out before the unit has it; rate and model are the unit's own.
UnitAvailability AppController::AvailabilityFor(bool reduced)
{
    CorvaneHAL& hal = Hal();
    return AvailabilityRule::For(reduced, hal.GetSampleRate(), hal.IsModelXL());
}

bool AppController::GetUnitName(std::string& name)
{
    CorvaneHAL& hal = Hal();
    char buffer[CorvaneHAL::kUnitNameBytes] = {};
    if (!hal.GetUnitName(hal.mGUID, buffer, sizeof buffer))
        return false;
    // strnlen stops at the buffer's end should a name fill it without a terminator.
    name.assign(buffer, strnlen(buffer, sizeof buffer));
    return true;
}

std::vector<AppController::UnitMenuItem> AppController::UnitMenuItems()
{
    CorvaneHAL& hal = Hal();
    std::vector<UnitMenuItem> items;
    const int count = hal.GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const uint64_t guid = hal.GetDeviceGUID(i);
        // Zeroed anew for each unit: the call's result is not looked at, so a name it does not
        // write comes out empty.
        char name[CorvaneHAL::kDisplayNameBytes] = {};
        hal.GetUnitDisplayName(guid, name, sizeof name);
        items.push_back({std::string(name, strnlen(name, sizeof name)), guid == hal.mGUID});
    }
    return items;
}

bool AppController::GetFirmwareVersion(uint32_t& build, uint32_t& major, uint32_t& minor)
{
    return Hal().GetFirmwareVersion(&build, &major, &minor);
}

int AppController::StartUpdater(const std::string& path, bool simulated)
{
    // Without the leading colons the name would find this member function instead of the free one.
    return ::StartUpdater(path, Hal(), simulated);
}

void AppController::Log(const std::string& line)
{
    DebugLog::Print(line.c_str());
}
