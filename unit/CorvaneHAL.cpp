// The unit manager's life: the singleton, its observers, opening with the agreed sample rate, closing,
// discovery's reports and the wait for a unit that comes back. The unit settings are in CorvaneHALSettings.cpp.
#include "unit/CorvaneHAL.h"

#include "model/CorvanePlugin.h"
#include "platform/Clock.h"
#include "platform/DeviceRegistry.h"
#include "platform/IOReturn.h"
#include "protocol/Registers.h"
#include "unit/AudioDriver.h"
#include "unit/DebugLog.h"
#include "unit/HALHooks.h"
#include "unit/MixMatrix.h"
#include "unit/kvAVC.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

CorvaneHAL* g_Instance = nullptr;

constexpr uint64_t kAllOnesGUID = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t kSettleMs = 10;     // lets the unit finish one step of the open or close
constexpr int kDefaultRate = 44100;

// Where Instance reports its assertion, as the rest of the system's assertions name their source.
constexpr const char* kAssertSource = "CorvaneHAL";
constexpr unsigned kAssertLine = 904;

[[noreturn]] void FailAssertion(const char* file, unsigned line, const char* expression)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, expression);
    std::abort();
}

// Only for the log: the low 32 bits as a signed number, so a GUID ending in FFFFFFFF prints as -1.
int LowWord(uint64_t guid)
{
    return static_cast<int>(static_cast<uint32_t>(guid));
}

} // namespace

bool CorvaneHAL::Create()
{
    if (!g_Instance)
        g_Instance = new CorvaneHAL();
    // The lambda looks g_Instance up at each call instead of capturing it, so it yields null once
    // the manager is gone.
    MixMatrix::SetCurrentMixerHook([] { return g_Instance ? g_Instance->GetCurrentMixer() : nullptr; });
    // A second call must not start a second discovery over the same units.
    if (!g_Instance->mDeviceList)
        g_Instance->mDeviceList = std::make_unique<DeviceList>(g_Instance);
    return true;
}

CorvaneHAL* CorvaneHAL::Instance()
{
    if (!g_Instance)
        FailAssertion(kAssertSource, kAssertLine, "g_Instance != NULL");
    return g_Instance;
}

void CorvaneHAL::Destroy()
{
    if (!g_Instance)
        return;
    // Ending discovery deletes every command layer, the current one included.
    g_Instance->DropCommandLayer();
    g_Instance->mDeviceList.reset();
    MixMatrix::SetCurrentMixerHook(nullptr);
    delete g_Instance;
    g_Instance = nullptr;
}

CorvaneHAL::~CorvaneHAL()
{
    // When reached through Destroy the unit is closed already, so observers are not told a second
    // time.
    Close();
    if (mAudioDriver)
        mAudioDriver->Close();
    mAudioDriver.reset();
}

// The pointer is kept but not owned, so an observer must be removed before it is deleted. Adding
// it twice has no effect, so it is told once per event.
void CorvaneHAL::AddObserver(Observer* observer)
{
    if (std::find(mObservers.begin(), mObservers.end(), observer) == mObservers.end())
        mObservers.push_back(observer);
}

void CorvaneHAL::RemoveObserver(Observer* observer)
{
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

void CorvaneHAL::NotifyObservers(int code)
{
    // An observer may add or remove observers while it is told.
    const std::vector<Observer*> observers = mObservers;
    for (Observer* observer : observers)
        observer->Notify(code);
}

void CorvaneHAL::SetStatusText(const std::string& text)
{
    if (mHooks)
        mHooks->SetStatusText(text);
}

// Sends *value as the initial value and replaces it only on success, so callers can preset a
// default. Without a command layer it returns kFailed.
int CorvaneHAL::ReadDirect(uint32_t id, uint32_t* value)
{
    CoeffValue pair{id, *value};
    const int result = mAVC ? mAVC->GetValues(&pair, 1) : kFailed;
    if (result == 0)
        *value = pair.value;
    return result;
}

int CorvaneHAL::WriteDirect(uint32_t id, uint32_t value)
{
    CoeffValue pair{id, value};
    return mAVC ? mAVC->SetValues(&pair, 1) : kFailed;
}

// Returns 0 for "unknown", which covers a missing command layer, a failed read and a code that
// CodeToRate maps to 0.
int CorvaneHAL::ReadUnitRate()
{
    uint32_t code = 0;
    if (mAVC && ReadDirect(COEFF_SAMPLE_RATE, &code) == 0) {
        const int rate = UnitRegisters::CodeToRate(static_cast<int>(code));
        if (rate != 0) {
            DebugLog::Printf("The unit thinks it's at %d Hz...\n", rate);
            return rate;
        }
    }
    DebugLog::Printf("AVC is not working, so can't tell what rate the unit thinks it's at...\n");
    return 0;
}

// Settles mTargetRate in the order: a target already set, the driver's rate, the unit's rate,
// 44100. A target of 0 means unset. With the driver at 48000 and the unit at 44100 the target
// becomes 48000, and later calls keep it.
void CorvaneHAL::ChooseTargetRate(int driverRate, int unitRate)
{
    if (mTargetRate != 0.0f) {
        DebugLog::Printf("The control panel wants to set the samplerate to %d Hz\n", static_cast<int>(mTargetRate));
        return;
    }
    if (driverRate > 0) {
        DebugLog::Printf("And the control panel doesn't know what rate to set, so it's going with the driver "
                         "rate of %d Hz\n",
                         driverRate);
        mTargetRate = static_cast<float>(driverRate);
    } else if (unitRate != 0) {
        DebugLog::Printf("The control panel and driver don't know what rate to set, so we'll use the unit rate "
                         "of %d Hz\n",
                         unitRate);
        mTargetRate = static_cast<float>(unitRate);
    } else {
        DebugLog::Printf("Nobody seems to know what rate to use, so we'll default to 44100 Hz.  Oh dear.\n");
        mTargetRate = static_cast<float>(kDefaultRate);
    }
}

bool CorvaneHAL::StatusAllowsOpen()
{
    uint32_t status = 0;
    const int result = ReadDirect(COEFF_DIGIPS, &status);
    const int shown = static_cast<int>(status);
    // A standalone unit is told to leave that mode, but this attempt still fails; a later open
    // reads the status afresh.
    if (UnitRegisters::IsStandalone(status)) {
        DebugLog::Printf("  CorvaneHAL::Open() : Appears to be in standalone mode, kicking it...\n");
        WriteDirect(COEFF_STANDALONE, UnitRegisters::kStandaloneGuardValue);
        return false;
    }
    bool ok = UnitRegisters::IsWriteOK(status);
    if (!ok) {
        DebugLog::Printf("  CorvaneHAL::Open() : Failed reading \"write OK\" bit: COEFF_DIGIPS = %d\n", shown);
        if (UnitRegisters::IsRunningLocked(status)) {
            DebugLog::Printf("play & record OK so let's go for it\n");
            ok = true;
        }
    }
    // A failed read is refused here whatever the bits say, since status then still holds its
    // initial 0.
    if (result != 0 || !ok) {
        DebugLog::Printf("  CorvaneHAL::Open() : Failed reading \"write OK\" bit: COEFF_DIGIPS = %d\n", shown);
        return false;
    }
    return true;
}

// Brings driver and unit to one sample rate, checks that the unit answers and marks it open. It is
// meant to be called repeatedly: some steps change the unit and return kFailed, and the next call
// goes on from the new state. mOpen is set only at the end, so a failed call leaves the unit
// closed.
int CorvaneHAL::Open(uint64_t guid)
{
    // This holds for a different guid too; switching units needs a Close first, as Reopen does.
    if (mOpen)
        return 0;
    // Comes before the mMayOpen test, so the notice can appear while opening is still barred after
    // a removal.
    CheckReconnectTimeout();
    if (!mMayOpen)
        return kOpenNotAllowed;
    if (!mAudioDriver)
        mAudioDriver = std::make_unique<AudioDriver>();
    if (guid == kNoUnitChosen || GetDeviceCount() == 0) {
        // A unit the user may not open is not "no units": say what stands in the way.
        const std::string problem = platform::GetDeviceRegistry().AccessProblem();
        SetStatusText(problem.empty() ? "No units connected" : problem);
        return kFailed;
    }
    DebugLog::Printf("CorvaneHAL::Open()\n");
    if (guid != mGUID) {
        DebugLog::Printf("  New serial number: %d\n", LowWord(guid));
        // The command layer belongs to the unit it was taken from.
        mAVC = nullptr;
        mGUID = guid;
    }
    if (!mAudioDriver->Open(guid)) {
        DebugLog::Printf("  mAudioDriver->Open() failed\n");
        return kFailed;
    }
    const int driverRate = mAudioDriver->GetSampleRate();
    DebugLog::Printf("The driver is set to %d Hz...\n", driverRate);

    // A null layer is not fatal yet: ReadUnitRate then gives 0, the rate is settled without the
    // unit, and the layer is asked for again below.
    mAVC = mDeviceList->OpenAVC(guid);
    const int unitRate = ReadUnitRate();
    ChooseTargetRate(driverRate, unitRate);
    const int target = static_cast<int>(mTargetRate);

    // The unit is moved before the driver. With the unit at 44100 and the target at 48000, this
    // call writes the code for 48000 and fails; the next one finds 48000 and goes on to the
    // driver.
    if (unitRate != 0 && unitRate != target) {
        // A later open finds the unit at the target.
        DebugLog::Printf("Kicking the unit into the target samplerate of %d Hz...\n", target);
        WriteDirect(COEFF_SAMPLE_RATE, static_cast<uint32_t>(RateToCode(target)));
        return kFailed;
    }
    if (target != driverRate) {
        DebugLog::Printf("  CorvaneHAL::Open() : mAudioDriver->SetSampleRate(%d):", target);
        if (mAudioDriver->SetSampleRate(target) != AudioDriver::kSetRateOK) {
            DebugLog::Printf("  failed\n");
            if (unitRate != 0) {
                DebugLog::Printf("reverting to rate: %d\n", unitRate);
                mTargetRate = static_cast<float>(unitRate);
            }
            return kFailed;
        }
        DebugLog::Printf("  SUCCEEDED!\n");
        // Recorded now so that GetSampleRate does not take the new rate for a change and reset the
        // mixers again.
        mSampleRate = mTargetRate;
    }

    if (!mAVC)
        mAVC = mDeviceList->OpenAVC(guid);
    if (!mAVC)
        return kFailed;
    uint32_t value = 0;
    // Only the result counts here; the value read is dropped. The unit's own error is returned
    // instead of kFailed.
    if (const int result = ReadDirect(COEFF_TEST, &value); result != 0) {
        DebugLog::Printf("  CorvaneHAL::Open() : Failed when sending test message\n");
        return result;
    }
    if (const int result = ReadDirect(COEFF_CLOCK_SOURCE, &value); result != 0)
        return result;
    mSyncSource = UnitRegisters::ClockSourceCode(value);
    platform::GetClock().SleepMs(kSettleMs);
    if (!StatusAllowsOpen())
        return kFailed;

    DebugLog::Printf("  CorvaneHAL::Open() : Success... ");
    // Must be set before OnOpened, because ShowReadyStatus does nothing while the unit is closed.
    mOpen = true;
    mWaitingForUnit = false;
    OnOpened();
    return 0;
}

void CorvaneHAL::ResetAllMixers()
{
    for (int i = 0; i < GetDeviceCount(); ++i)
        if (MixMatrix* mixer = mDeviceList->GetMixer(i))
            mixer->Reset();
}

// Reads the unit's modes, then resets the mixers, and only then tells the observers, so they find
// the new state in place.
void CorvaneHAL::OnOpened()
{
    platform::GetClock().SleepMs(kSettleMs);
    WriteDirect(COEFF_OPENED, UnitRegisters::kOpenedValue);
    // A failed read counts as 0.
    auto read = [this](uint32_t id) {
        uint32_t value = 0;
        ReadDirect(id, &value);
        return value;
    };
    // Any non-zero value sets this flag, while the == 1 tests below take a value such as 2 as off.
    mReducedAVCModel = read(COEFF_REDUCED_AVC_MODEL) != 0;
    mTrackMode = read(COEFF_TRACK_MODE) == 1;
    mStatus = read(COEFF_DIGIPS);
    mPhantom1to4 = read(COEFF_PHANTOM_1_4) == 1;
    mPhantom5to8 = read(COEFF_PHANTOM_5_8) == 1;
    mAC3 = read(COEFF_AC3) == 1;
    ResetAllMixers();
    ShowReadyStatus();
    NotifyObservers(kNotifyChanged);
    NotifyObservers(kNotifyOpened);
    DebugLog::Printf("  READY!\n ");
}

void CorvaneHAL::Close()
{
    // A rate forced beyond the unit's own card for this open lasts no longer than the open; also after
    // an open that failed once the rate was set.
    if (mAudioDriver)
        mAudioDriver->Close();
    if (!mOpen)
        return;
    DebugLog::Printf("+ CorvaneHAL::Close()\n");
    // The layer and the flag are cleared before observers are told, so a ReadDirect made from
    // their callback returns kFailed. mGUID is kept so the same unit can be opened again.
    mAVC = nullptr;
    mOpen = false;
    platform::GetClock().SleepMs(kSettleMs);
    NotifyObservers(kNotifyClosed);
}

void CorvaneHAL::DropCommandLayer()
{
    Close();
    // Close returns early when the unit is not open, yet a failed open can leave a layer behind,
    // so it is cleared here as well.
    mAVC = nullptr;
}

bool CorvaneHAL::Reopen(uint64_t guid)
{
    Close();
    // Lifts the bar that OnDeviceRemoved sets; OpenCurrentOrFirst does not, so it stays refused
    // after a removal.
    mMayOpen = true;
    return Open(guid) == 0;
}

bool CorvaneHAL::OpenCurrentOrFirst()
{
    const uint64_t guid = mGUID != kNoUnitChosen ? mGUID : GetDeviceGUID(0);
    if (mOpen)
        return true;
    return Open(guid) == 0;
}

bool CorvaneHAL::ReconnectTimerRunning() const
{
    // A deadline of 0 means that no wait was ever started.
    return mReconnectDeadlineUs != 0 && platform::GetClock().NowUs() < mReconnectDeadlineUs;
}

void CorvaneHAL::StartReconnectWait()
{
    mWaitingForUnit = true;
    mReconnectDeadlineUs = platform::GetClock().NowUs() + kReconnectWaitUs;
}

// Shows the notice once a wait has run out, then starts another wait. mWaitingForUnit stays set,
// so the notice comes back after each further wait until an open succeeds.
void CorvaneHAL::CheckReconnectTimeout()
{
    // The notice's modal loop runs the heartbeat, which opens again and would stack a second notice.
    if (!mWaitingForUnit || mShowingNotice || ReconnectTimerRunning())
        return;
    mShowingNotice = true;
    if (mHooks)
        mHooks->ShowNotice(kReconnectMessage, kReconnectCaption);
    mShowingNotice = false;
    // Taken after the notice returns, so the time it was on screen does not count.
    mReconnectDeadlineUs = platform::GetClock().NowUs() + kReconnectWaitUs;
}

int CorvaneHAL::GetDeviceCount() const
{
    return mDeviceList ? mDeviceList->GetCount() : 0;
}

uint64_t CorvaneHAL::GetDeviceGUID(int index) const
{
    return mDeviceList ? mDeviceList->GetGUID(index) : kAllOnesGUID;
}

MixMatrix* CorvaneHAL::GetCurrentMixer() const
{
    return mDeviceList ? mDeviceList->GetMixerByGUID(mGUID) : nullptr;
}

bool CorvaneHAL::IsModelXL() const
{
    return mDeviceList ? mDeviceList->IsModelXL(mGUID) : true;
}

void CorvaneHAL::UpdateAllMixers()
{
    if (!mOpen)
        return;
    // Covers each listed unit, not just the current one, but only while the current one is open.
    for (int i = 0; i < GetDeviceCount(); ++i)
        if (MixMatrix* mixer = mDeviceList->GetMixer(i))
            mixer->Update(mPlugin);
}

int CorvaneHAL::RateToCode(int hz)
{
    return UnitRegisters::RateToCode(hz);
}

int CorvaneHAL::GetSampleRate()
{
    // While closed this is the last known rate, and the driver, which may not exist yet, is not
    // touched.
    if (!mOpen)
        return static_cast<int>(mSampleRate);
    const int rate = mAudioDriver->GetSampleRate();
    if (static_cast<float>(rate) != mSampleRate) {
        // Stored before observers are told, so one that calls GetSampleRate from its callback
        // finds no change and does not set off another round.
        mSampleRate = static_cast<float>(rate);
        ResetAllMixers();
        NotifyObservers(kNotifyChanged);
    }
    return rate;
}

bool CorvaneHAL::IsAudioRunning()
{
    return mOpen && mAudioDriver->IsRunningSomewhere();
}

// Only grants permission and leaves the opening to a later Open. The current unit coming back is
// allowed, the first unit seen is adopted as current, and another unit changes nothing.
void CorvaneHAL::OnDeviceAdded(uint64_t guid)
{
    DebugLog::Printf("OnDeviceAdded(%04d) - ", LowWord(guid));
    if (guid == mGUID) {
        DebugLog::Printf("it's the current device, going to try opening it\n");
        // The unit is listed once, so its arrival means a new record: any command layer held is the old one's.
        DropCommandLayer();
        mMayOpen = true;
    } else if (mGUID == kNoUnitChosen) {
        DebugLog::Printf("it's a new device, we didn't have one before so we're going to try opening it\n");
        mMayOpen = true;
        mGUID = guid;
    } else {
        DebugLog::Printf("it's a new device\n");
    }
}

void CorvaneHAL::OnDeviceRemoved(uint64_t guid)
{
    DebugLog::Printf("OnDeviceRemoved(%04d)\n", LowWord(guid));
    if (guid != mGUID)
        return;
    SetStatusText("Unit disconnected");
    // Cleared before the layer is dropped, because dropping it can tell observers, and an Open
    // from their callback must be refused. mGUID stays, so OnDeviceAdded recognises the unit when
    // it returns.
    mMayOpen = false;
    DropCommandLayer();
}

void CorvaneHAL::ShowReadyStatus()
{
    char name[kUnitNameBytes] = {};
    // Without a name the previous status text is left standing.
    if (!mOpen || !GetUnitName(mGUID, name, sizeof name))
        return;
    SetStatusText(std::string("\"") + name + "\" ready");
}
