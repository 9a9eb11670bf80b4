// The controller's heartbeat and the unit manager's events: the idle pass, the notification queue and
// the refresh of the views that show the hardware.
#include "app/AppController.h"

#include "app/AppControllerShared.h"
#include "app/AppParameters.h"
#include "app/AppTexts.h"

using app_controller::Hal;
using app_controller::OnOff;

namespace {

constexpr uint32_t kRefreshPeriod = 8;   // lock, clock and reconnection every eighth pass

} // namespace

bool AppController::ProcessIdle()
{
    if (mExiting)
        return false;
    if (mBusy || mFrozen || !mHALCreated || !mPPlugIn) {
        mUI.DeliverIdle();
        return false;
    }
    mBusy = true;
    ++mIdleCount;
    CorvaneHAL& hal = Hal();
    hal.UpdateAllMixers();

    const int rate = hal.GetSampleRate();
    if (rate != 0 && rate != mLastSampleRate) {
        mLastSampleRate = rate;
        SetParameterReal(AppParam::kSampleRate, static_cast<float>(UnitRateCode(rate)));
    }
    const float inUse = OnOff(hal.IsAudioRunning());
    if (GetParameter(AppParam::kInUse) != inUse)
        SetParameter(AppParam::kInUse, inUse);

    ProcessNotifications();

    if (mIdleCount % kRefreshPeriod == 0) {
        const float locked = OnOff(hal.IsLocked());
        if (GetParameter(AppParam::kSyncLocked) != locked)
            SetParameter(AppParam::kSyncLocked, locked);
        SetParameterReal(AppParam::kSyncStatus, static_cast<float>(hal.GetSyncStatus()));
        SetParameterReal(AppParam::kSyncSource, static_cast<float>(hal.GetSyncSource()));
        mUI.ShowConnectionLost(!hal.OpenCurrentOrFirst());
    }

    mUI.DeliverIdle();
    mBusy = false;
    return false;
}

int AppController::PendingEvents() const
{
    return (mEventWrite - mEventRead + kEventSlots) % kEventSlots;
}

void AppController::Notify(int code)
{
    const int32_t next = (mEventWrite + 1) % kEventSlots;
    if (next == mEventRead)
        return;
    mEvents[static_cast<size_t>(mEventWrite)] = static_cast<uint32_t>(code);
    mEventWrite = next;
}

void AppController::ProcessNotifications()
{
    // The write index is read afresh each time: codes queued while one is handled join this drain.
    while (mEventWrite != mEventRead) {
        const uint32_t code = mEvents[static_cast<size_t>(mEventRead)];
        mEventRead = (mEventRead + 1) % kEventSlots;
        HandleHALEvent(static_cast<int>(code));
    }
}

void AppController::HandleHALEvent(int code)
{
    switch (code) {
    case CorvaneHAL::kNotifyChanged:
        RefreshHardwareViews();
        break;
    case CorvaneHAL::kNotifyOpened:
        // A unit that arrived after the start: its defaults file was never loaded, so only a unit without
        // one may take the model as it is.
        if (mValuesOwner == CorvaneHAL::kNoUnitChosen)
            AdoptIfNoDefaultsFile(Hal().mGUID);
        mUI.UpdateUnitName(AppFrame::kFloat);
        mUI.UpdateUnitName(AppFrame::kMain);
        SetParameter(AppParam::kPhantom1to4, OnOff(Hal().mPhantom1to4));
        SetParameter(AppParam::kPhantom5to8, OnOff(Hal().mPhantom5to8));
        // The model's inserts, headroom and MIDI through go to the unit just opened.
        for (int index : {AppParam::kInsertInput1, AppParam::kInsertInput2, AppParam::kPSUHeadroom,
                          AppParam::kMIDIThrough})
            ParameterChanged(index);
        RefreshHardwareViews();
        break;
    case CorvaneHAL::kNotifyClosed:
        SetParameter(AppParam::kSyncLocked, 0.0f);
        break;
    default:
        break;
    }
}

void AppController::RefreshHardwareViews()
{
    for (AppFrame frame : {AppFrame::kFloat, AppFrame::kMain}) {
        mUI.UpdateHardwareMenu(frame);
        mUI.UpdateADATParameters(frame);
    }
}
