// The controller's parameter handling: the host calls, what each changed parameter does on the unit,
// the requests that need the GUI detached, the presets and the solo and mute logic.
#include "app/AppController.h"

#include "app/AppControllerShared.h"
#include "app/AppParameters.h"
#include "app/AppTables.h"
#include "app/AppTexts.h"
#include "protocol/Registers.h"

#include <algorithm>
#include <cmath>

using app_controller::Hal;
using app_controller::IsOn;
using app_controller::OnOff;
using app_controller::SwitchWord;

// Without a plug-in the write is dropped, so callers need no check of their own.
void AppController::SetParameter(int index, float normalised)
{
    if (mPPlugIn)
        mPPlugIn->SetParameter(index, normalised);
}

// Reads 0 while there is no plug-in, which callers can't tell from a parameter that is off.
float AppController::GetParameter(int index) const
{
    return mPPlugIn ? mPPlugIn->GetParameter(index) : 0.0f;
}

void AppController::SetParameterReal(int index, float real)
{
    if (mPPlugIn)
        mPPlugIn->SetParameterReal(index, real);
}

float AppController::GetParameterReal(int index) const
{
    return mPPlugIn ? mPPlugIn->GetParameterReal(index) : 0.0f;
}

// The value is taken before the zero is written, so the caller can put it back later.
// SwitchWithLevelsSilenced depends on that.
float AppController::ReadAndClearParameter(int index)
{
    const float value = GetParameter(index);
    SetParameter(index, 0.0f);
    return value;
}

// The floating frame needs both a plug-in and a window mode above 0; otherwise the main frame is
// the answer.
AppFrame AppController::ActiveFrame() const
{
    return mPPlugIn && GetParameter(AppParam::kFloatWindowMode) > 0.0f ? AppFrame::kFloat : AppFrame::kMain;
}

float AppController::GetSampleRate()
{
    return static_cast<float>(mHostSampleRate);
}

// Changes are ignored until both the plug-in and the HAL exist, and while the values are frozen.
// The cases below can therefore use both without checking again.
void AppController::ParameterChanged(int index)
{
    if (!mPPlugIn || !mHALCreated || mFrozen)
        return;
    const float value = GetParameter(index);
    switch (index) {
    case AppParam::kSaveSettingsFile:
        WithGUIDetached(&AppController::SaveMixFileDialog, kMixFileId);
        break;
    case AppParam::kLoadSettingsFile:
        WithGUIDetached(&AppController::LoadMixFileDialog, kMixFileId);
        break;
    case AppParam::kEditUnitName:
        EditUnitName();
        break;
    case AppParam::kSampleRate:
        RequestSampleRate();
        break;
    case AppParam::kPhantom1to4:
        // The four levels from the first input are silenced here, offsets 0 to 3; the case below
        // takes offsets 4 to 7.
        SwitchWithLevelsSilenced(index, AppParam::kFirstInputLevel, 4, COEFF_PHANTOM_1_4);
        break;
    case AppParam::kPhantom5to8:
        SwitchWithLevelsSilenced(index, AppParam::kFirstInputLevel + 4, 4, COEFF_PHANTOM_5_8);
        break;
    case AppParam::kInsertInput1:
        // Insert 1 silences only the level at offset 4 and insert 2 only the one at offset 5, the
        // first two levels of the second phantom group.
        SwitchWithLevelsSilenced(index, AppParam::kFirstInputLevel + 4, 1, COEFF_INSERT_1);
        break;
    case AppParam::kInsertInput2:
        SwitchWithLevelsSilenced(index, AppParam::kFirstInputLevel + 5, 1, COEFF_INSERT_2);
        break;
    case AppParam::kIdentifyUnit:
        Hal().SetValue({COEFF_IDENTIFY, UnitRegisters::kIdentifyValue});
        break;
    case AppParam::kPSUHeadroom:
        Hal().SetValue({COEFF_PSU_HEADROOM, SwitchWord(value)});
        break;
    case AppParam::kMIDIThrough:
        Hal().SetValue({COEFF_MIDI_THRU, SwitchWord(value)});
        break;
    case AppParam::kSyncSource:
        // The source is the real value cut to a whole number, not the normalised one. The lock is
        // then shown as lost until a refresh in the idle pass finds the unit locked.
        Hal().SetSyncSource(static_cast<int>(GetParameterReal(index)));
        SetParameter(AppParam::kSyncLocked, 0.0f);
        break;
    case AppParam::kEnableSPDIF:
        // Written as a negated test so that a NaN counts as off, which a plain comparison with 0
        // would miss.
        if (!(value > 0.0f))
            ClearSolosAndRedispatch(AppParam::kFirstSPDIFSolo, AppParam::kSPDIFInputs, true);
        break;
    case AppParam::kEnableADAT1:
        if (!(value > 0.0f))
            ClearSolosAndRedispatch(AppParam::kFirstADAT1Solo, AppParam::kADATInputs, false);
        break;
    case AppParam::kEnableADAT2:
        if (!(value > 0.0f))
            ClearSolosAndRedispatch(AppParam::kFirstADAT2Solo, AppParam::kADATInputs, false);
        break;
    case AppParam::kAC3Passthrough:
        RequestAC3();
        break;
    case AppParam::kSoundCardMode:
        ApplySoundCardPreset();
        break;
    case AppParam::kTrackMode:
        ApplyTrackPreset();
        break;
    case AppParam::kDimOutputs12:
        Hal().SetDim(value > 0.0f);
        break;
    default:
        // Indexes without a case end up here, and those in no solo or mute group do nothing.
        SoloOrMuteChanged(index);
        break;
    }
}

void AppController::WithGUIDetached(void (AppController::*action)(uint32_t), uint32_t fileId)
{
    // The frame is looked up again after the action instead of being kept, so the GUI is attached
    // according to the window mode at that time.
    mUI.DetachGUI(ActiveFrame());
    (this->*action)(fileId);
    mUI.AttachGUI(ActiveFrame());
}

void AppController::EditUnitName()
{
    char name[CorvaneHAL::kUnitNameBytes] = {};
    // Returning here is only possible because the GUI is still attached; from the detach on, each
    // path must reach the attach at the end.
    if (!Hal().GetUnitName(Hal().mGUID, name, sizeof name))
        return;
    const AppFrame parent = ActiveFrame();
    mUI.DetachGUI(parent);
    // Cancel leaves the name as it was, and that is written back all the same.
    const std::string edited = mUI.RunNameDialog(parent, name);
    if (Hal().SetUnitName(edited.c_str())) {
        mUI.SetUnitName(AppFrame::kFloat, edited);
        mUI.SetUnitName(AppFrame::kMain, edited);
    }
    mUI.AttachGUI(ActiveFrame());
}

void AppController::RequestSampleRate()
{
    CorvaneHAL& hal = Hal();
    // With several units the request is refused, and the parameter goes back to the rate the unit
    // runs at.
    if (hal.GetDeviceCount() > 1) {
        mUI.ShowMessage(ActiveFrame(), MessageForm::kRefusal, AppTexts::kRateRefused, kProgramName);
        SetParameterReal(AppParam::kSampleRate, static_cast<float>(UnitRateCode(hal.GetSampleRate())));
        return;
    }
    // The stepped range reads up to 9; codes the rate table lacks, or the model cannot run, request nothing.
    const float requested = GetParameterReal(AppParam::kSampleRate);
    const int target = AvailabilityRule::RateOfCode(static_cast<int>(requested), hal.IsModelXL());
    const int current = hal.GetSampleRate();
    // If the unit does not take the rate, the parameter returns to the current rate's code. A code
    // past the end of the rate table can't be shown, so the requested value stays.
    if (target != 0 && target != current && !hal.SetSampleRate(target)) {
        const int position = UnitRateCode(current);
        SetParameterReal(AppParam::kSampleRate,
                         position <= static_cast<int>(UnitRegisters::kSampleRates.size()) ? static_cast<float>(position)
                                                                                          : requested);
    }
    RefreshHardwareViews();
}

// Zeroes the levels, updates the mixers, sends the switch and then restores the levels, in that
// order. Units that are not the XL model return before any level is touched.
void AppController::SwitchWithLevelsSilenced(int index, int firstLevel, int levelCount, uint32_t coefficient)
{
    CorvaneHAL& hal = Hal();
    if (!hal.IsModelXL())
        return;
    std::vector<float> levels;
    for (int k = 0; k < levelCount; ++k)
        levels.push_back(ReadAndClearParameter(firstLevel + k));
    // This must come between the clearing and the switch: without it the switch would be sent
    // before the zeroed levels were passed on.
    hal.UpdateAllMixers();
    hal.SetValue({coefficient, SwitchWord(GetParameter(index))});
    // Only the parameters are restored here; the mixer update in the idle pass takes them up.
    for (int k = 0; k < levelCount; ++k)
        SetParameter(firstLevel + k, levels[static_cast<size_t>(k)]);
}

void AppController::RequestAC3()
{
    CorvaneHAL& hal = Hal();
    const bool on = IsOn(GetParameter(AppParam::kAC3Passthrough));
    // AfterMixLoad dispatches this parameter after a load whether or not it changed, so a state
    // the unit already has ends here, before any refusal is shown.
    if (on == hal.GetAC3Passthrough())
        return;
    if (hal.GetDeviceCount() > 1) {
        mUI.ShowMessage(ActiveFrame(), MessageForm::kRefusal, AppTexts::kAC3Refused, kProgramName);
        SetParameterReal(AppParam::kAC3Passthrough, OnOff(hal.GetAC3Passthrough()));
        return;
    }
    hal.SetAC3Passthrough(on);
}

void AppController::ApplySoundCardPreset()
{
    for (int index : AppTables::kSoundCardPreset)
        SetParameter(index, 1.0f);
}

void AppController::ApplyTrackPreset()
{
    constexpr float kCentre = 0.5f;
    constexpr float kUnlinked = 0.1f;
    for (int index : AppTables::kTrackBalances)
        SetParameter(index, kCentre);
    for (int index : AppTables::kTrackPlaybackSelectors)
        SetParameter(index, 0.0f);
    for (int index : AppTables::kTrackInputLevels)
        SetParameter(index, kCentre);
    // Pair k owns the pans at offsets 2k and 2k+1, so pair 1 has offsets 2 and 3. Pairs whose link
    // reads 0.1 or more keep their pans.
    for (int k = 0; k < AppParam::kAnaloguePairs; ++k) {
        if (GetParameter(AppParam::kFirstAnalogueLink + k) < kUnlinked) {
            SetParameter(AppParam::kFirstInputPan + 2 * k, kCentre);
            SetParameter(AppParam::kFirstInputPan + 2 * k + 1, kCentre);
        }
    }
}

// With allFirst, all the solos are cleared before the first is dispatched; otherwise each is
// dispatched while those after it still hold their old values.
void AppController::ClearSolosAndRedispatch(int firstSolo, int count, bool allFirst)
{
    // Each solo is re-dispatched with its own state before the clear: one that was off already must
    // not put back mutes that were never saved.
    std::array<bool, AppParam::kADATInputs> wasOn{};
    // The count is capped at the size of the array, so a larger group would have its remaining
    // solos left alone.
    const size_t n = std::min(static_cast<size_t>(count), wasOn.size());
    for (size_t k = 0; k < n; ++k) {
        const int solo = firstSolo + static_cast<int>(k);
        wasOn[k] = IsOn(GetParameter(solo));
        SetParameter(solo, 0.0f);
        if (!allFirst)
            SoloChanged(solo, wasOn[k]);
    }
    if (allFirst) {
        for (size_t k = 0; k < n; ++k)
            SoloChanged(firstSolo + static_cast<int>(k), wasOn[k]);
    }
}

void AppController::SoloOrMuteChanged(int index)
{
    int member = 0;
    bool isSolo = false;
    const SoloGroup* group = SoloMute::Find(index, &member, &isSolo);
    if (!group)
        return;
    // A solo needs its earlier state, which the watch supplies because the parameter already holds
    // the new one. A mute is handled without it.
    if (isSolo) {
        SoloChanged(index, mSoloWatch->WasOn(index));
        return;
    }
    SoloTarget target(*mPPlugIn, *this);
    SoloMute::MuteChanged(*group, member, target);
}

// The caller supplies the earlier state: the watch's for a single change, the one noted before
// clearing for a whole group. An index that is not a solo is ignored.
void AppController::SoloChanged(int index, bool wasOn)
{
    int member = 0;
    bool isSolo = false;
    const SoloGroup* group = SoloMute::Find(index, &member, &isSolo);
    if (!group || !isSolo)
        return;
    SoloTarget target(*mPPlugIn, *this);
    // The output group keeps its saved mutes apart from those of the other groups, so ending an
    // input solo does not draw on mutes saved for the outputs.
    SoloMute::SoloChanged(*group, member, wasOn, group == &kOutputSoloGroup ? std::span<bool>(mSavedOutputMute)
                                                                            : std::span<bool>(mSavedInputMute),
                          target);
}
