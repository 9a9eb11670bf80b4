#include "app/AppController.h"

#include "app/AppParameters.h"
#include "app/AppTables.h"
#include "app/AppTexts.h"
#include "app/MixFile.h"
#include "app/SoloMute.h"
#include "app/UnitAvailability.h"
#include "ZEL/PPlugIn.h"
#include "model/CorvanePlugin.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "unit/UnitRegisters.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

constexpr uint64_t kAllOnesGUID = ~0ull;
constexpr uint32_t kRefreshPeriod = 8;   // lock, clock and reconnection every eighth pass
constexpr uint64_t kExitPollMs = 10;
// Every pass runs on the main thread, so one still running when the exit begins is one the exit was
// called from inside; waiting longer would wait for ever.
constexpr int kExitPolls = 100;
constexpr int kHighestPrefixedRateCode = 5;   // the mix-file rate checks leave 192 kHz alone

CorvaneHAL& Hal()
{
    return *CorvaneHAL::Instance();
}

float OnOff(bool on)
{
    return on ? 1.0f : 0.0f;
}

// A switch is on when not 0; a value that is not a number counts as on.
bool IsOn(float normalised)
{
    return normalised != 0.0f;
}

uint32_t SwitchWord(float normalised)
{
    return IsOn(normalised) ? 1u : 0u;
}

const char* RateName(float code)
{
    if (!(code >= 1.0f && code < static_cast<float>(AppTables::kRateNames.size() + 1)))
        return AppTables::kRateNames[0];
    return AppTables::kRateNames[static_cast<size_t>(code) - 1];
}

template <size_t N>
bool Contains(const std::array<int, N>& list, size_t index)
{
    return std::find(list.begin(), list.end(), static_cast<int>(index)) != list.end();
}

// Anything at the path, even one that cannot be read, counts: only a missing file has nothing to lose.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

// Whether each solo was on, as the observers last heard: the handler is told of a change before the
// observers, so a report can tell a solo that really went off from one that was off already.
class AppController::SoloWatch final : public Plugin::ParameterObserver {
public:
    explicit SoloWatch(Plugin& plugin) : mPlugin(&plugin)
    {
        for (int index = 0; index < static_cast<int>(mOn.size()); ++index)
            mOn[static_cast<size_t>(index)] = IsSolo(index) && IsOn(plugin.GetParameter(index));
    }
    bool WasOn(int index) const { return IsSolo(index) && mOn[static_cast<size_t>(index)]; }

    void ParameterChanged(int index) override
    {
        if (IsSolo(index))
            mOn[static_cast<size_t>(index)] = IsOn(mPlugin->GetParameter(index));
    }

private:
    static bool IsSolo(int index)
    {
        int member = 0;
        bool isSolo = false;
        return index >= 0 && index < kWatched && SoloMute::Find(index, &member, &isSolo) && isSolo;
    }

    static constexpr int kWatched = kInputSoloGroup.firstSolo + kInputSoloGroup.count;
    Plugin* mPlugin = nullptr;   // not owned
    std::array<bool, kWatched> mOn{};
};

// The solo logic's view of the controller: the facade, the unit's mute button and the handler.
class AppController::SoloTarget final : public SoloMuteTarget {
public:
    SoloTarget(PPlugIn& facade, AppController& host) : mFacade(facade), mHost(host) {}

    float GetParameter(int index) override { return mFacade.GetParameter(index); }
    void SetParameter(int index, float normalised) override { mFacade.SetParameter(index, normalised); }
    void SetUnitMute(bool on) override { Hal().SetMute(on); }
    void Redispatch(int index, bool wasOn) override { mHost.SoloChanged(index, wasOn); }

private:
    PPlugIn& mFacade;
    AppController& mHost;
};

AppController::AppController(AppUI& ui) : mUI(ui) {}

AppController::~AppController()
{
    DestroyModel();
}

void AppController::SetCommandLineFile(const std::string& path)
{
    mFileName = path;
    mQuiet = false;
}

void AppController::CreateModel()
{
    mPlugin = std::make_unique<CorvanePlugin>();
    mSoloWatch = std::make_unique<SoloWatch>(*mPlugin);
    mPlugin->AddObserver(mSoloWatch.get());
    CorvaneHAL::Create();
    mHALCreated = true;
    Hal().SetPlugin(mPlugin.get());
    Hal().SetHooks(this);
    Hal().AddObserver(this);
    if (Hal().GetDeviceCount() > 0)
        Hal().Open(Hal().GetDeviceGUID(0));
    AdoptIfNoDefaultsFile(Hal().mGUID);
}

void AppController::CreateFacade(PluginGUI* normalLayout)
{
    mPPlugIn = std::make_unique<PPlugIn>(mPlugin.get(), normalLayout);
    // Before any layout is lent a port: the ADAT lamps copy availability into the enables when told.
    SetAvailabilityFromUnit();
    mPPlugIn->SetHost(this);
}

void AppController::SetAvailabilityFromUnit()
{
    CorvaneHAL& hal = Hal();
    const UnitAvailability unit = AvailabilityRule::For(hal.mReducedAVCModel, hal.GetSampleRate(), hal.IsModelXL());
    SetParameter(AppParam::kADAT1Available, unit.adat1);
    SetParameter(AppParam::kADAT2Available, unit.adat2);
    SetParameter(AppParam::kModelXL, unit.modelXL);
}

void AppController::LoadStartupFile()
{
    if (mFileName.empty() && Hal().GetDeviceCount() > 0)
        mFileName = GetDefaultsFileName(Hal().mGUID);
    if (!mFileName.empty())
        LoadMixFile(mFileName, kMixFileId, mQuiet);
}

void AppController::ShowFirstState()
{
    mUI.ShowConnectionLost(false);
    mUI.ShowConnectionLost(!Hal().OpenCurrentOrFirst());
    Hal().ShowReadyStatus();
    mInitialised = true;
}

void AppController::FreezeForExit()
{
    if (mFrozen || !mPPlugIn)
        return;
    mFrozen = true;
    mFrozenValues.clear();
    for (int i = 0; i < mPPlugIn->GetParameterCount(); ++i)
        mFrozenValues.push_back(GetParameter(i));
    mPPlugIn->SetHost(nullptr);
}

bool AppController::BeginExit()
{
    if (mExiting)
        return false;
    mExiting = true;
    for (int k = 0; mBusy && k < kExitPolls; ++k)
        platform::GetClock().SleepMs(kExitPollMs);
    if (!mInitialised)
        return false;
    FreezeForExit();
    SaveDefaultsFile(Hal().mGUID);
    Hal().Close();
    return true;
}

void AppController::DestroyModel()
{
    if (mHALCreated) {
        Hal().RemoveObserver(this);
        Hal().SetHooks(nullptr);
        CorvaneHAL::Destroy();
        mHALCreated = false;
    }
    mPPlugIn.reset();
    if (mPlugin && mSoloWatch)
        mPlugin->RemoveObserver(mSoloWatch.get());
    mSoloWatch.reset();
    mPlugin.reset();
}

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
        SetParameterReal(AppParam::kSampleRate, static_cast<float>(CorvaneHAL::RateToCode(rate)));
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

void AppController::SetParameter(int index, float normalised)
{
    if (mPPlugIn)
        mPPlugIn->SetParameter(index, normalised);
}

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

float AppController::ReadAndClearParameter(int index)
{
    const float value = GetParameter(index);
    SetParameter(index, 0.0f);
    return value;
}

AppFrame AppController::ActiveFrame() const
{
    return mPPlugIn && GetParameter(AppParam::kFloatWindowMode) > 0.0f ? AppFrame::kFloat : AppFrame::kMain;
}

float AppController::GetSampleRate()
{
    return static_cast<float>(mHostSampleRate);
}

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
        SwitchWithLevelsSilenced(index, AppParam::kFirstInputLevel, 4, COEFF_PHANTOM_1_4);
        break;
    case AppParam::kPhantom5to8:
        SwitchWithLevelsSilenced(index, AppParam::kFirstInputLevel + 4, 4, COEFF_PHANTOM_5_8);
        break;
    case AppParam::kInsertInput1:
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
        Hal().SetSyncSource(static_cast<int>(GetParameterReal(index)));
        SetParameter(AppParam::kSyncLocked, 0.0f);
        break;
    case AppParam::kEnableSPDIF:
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
        SoloOrMuteChanged(index);
        break;
    }
}

void AppController::WithGUIDetached(void (AppController::*action)(uint32_t), uint32_t fileId)
{
    mUI.DetachGUI(ActiveFrame());
    (this->*action)(fileId);
    mUI.AttachGUI(ActiveFrame());
}

void AppController::EditUnitName()
{
    char name[CorvaneHAL::kUnitNameBytes] = {};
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
    if (hal.GetDeviceCount() > 1) {
        mUI.ShowMessage(ActiveFrame(), MessageForm::kRefusal, AppTexts::kRateRefused, kProgramName);
        SetParameterReal(AppParam::kSampleRate, static_cast<float>(CorvaneHAL::RateToCode(hal.GetSampleRate())));
        return;
    }
    // The stepped range reads up to 9; codes the rate table lacks request nothing.
    const float requested = GetParameterReal(AppParam::kSampleRate);
    const int target = UnitRegisters::CodeToRate(static_cast<int>(requested));
    const int current = hal.GetSampleRate();
    if (target != 0 && target != current && !hal.SetSampleRate(target)) {
        const int position = CorvaneHAL::RateToCode(current);
        SetParameterReal(AppParam::kSampleRate,
                         position <= static_cast<int>(UnitRegisters::kSampleRates.size()) ? static_cast<float>(position)
                                                                                          : requested);
    }
    RefreshHardwareViews();
}

void AppController::SwitchWithLevelsSilenced(int index, int firstLevel, int levelCount, uint32_t coefficient)
{
    CorvaneHAL& hal = Hal();
    if (!hal.IsModelXL())
        return;
    std::vector<float> levels;
    for (int k = 0; k < levelCount; ++k)
        levels.push_back(ReadAndClearParameter(firstLevel + k));
    hal.UpdateAllMixers();
    hal.SetValue({coefficient, SwitchWord(GetParameter(index))});
    for (int k = 0; k < levelCount; ++k)
        SetParameter(firstLevel + k, levels[static_cast<size_t>(k)]);
}

void AppController::RequestAC3()
{
    CorvaneHAL& hal = Hal();
    const bool on = IsOn(GetParameter(AppParam::kAC3Passthrough));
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
    for (int k = 0; k < AppParam::kAnaloguePairs; ++k) {
        if (GetParameter(AppParam::kFirstAnalogueLink + k) < kUnlinked) {
            SetParameter(AppParam::kFirstInputPan + 2 * k, kCentre);
            SetParameter(AppParam::kFirstInputPan + 2 * k + 1, kCentre);
        }
    }
}

void AppController::ClearSolosAndRedispatch(int firstSolo, int count, bool allFirst)
{
    // Each solo is re-dispatched with its own state before the clear: one that was off already must
    // not put back mutes that were never saved.
    std::array<bool, AppParam::kADATInputs> wasOn{};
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
    if (isSolo) {
        SoloChanged(index, mSoloWatch->WasOn(index));
        return;
    }
    SoloTarget target(*mPPlugIn, *this);
    SoloMute::MuteChanged(*group, member, target);
}

void AppController::SoloChanged(int index, bool wasOn)
{
    int member = 0;
    bool isSolo = false;
    const SoloGroup* group = SoloMute::Find(index, &member, &isSolo);
    if (!group || !isSolo)
        return;
    SoloTarget target(*mPPlugIn, *this);
    SoloMute::SoloChanged(*group, member, wasOn, group == &kOutputSoloGroup ? std::span<bool>(mSavedOutputMute)
                                                                            : std::span<bool>(mSavedInputMute),
                          target);
}

std::string AppController::GetDefaultsFileName(uint64_t guid)
{
    return platform::ConfigPath(MixFile::DefaultsFileBaseName(guid));
}

void AppController::SaveDefaultsFile(uint64_t guid)
{
    // With no unit ever chosen there is nobody's defaults to keep, and the placeholder's serial could be
    // a real unit's. Values that belong to another unit, or to none, never go into this unit's file.
    if (guid == kAllOnesGUID || guid == CorvaneHAL::kNoUnitChosen || guid != mValuesOwner)
        return;
    if (!platform::MakeDirs(platform::ConfigDir()))
        return;
    SaveMixFile(GetDefaultsFileName(guid), kMixFileId);
}

void AppController::LoadDefaultsFile(uint64_t guid)
{
    const std::string path = GetDefaultsFileName(guid);
    if (FileExists(path))
        LoadMixFile(path, kMixFileId, true);
    else
        AdoptIfNoDefaultsFile(guid);
}

void AppController::AdoptIfNoDefaultsFile(uint64_t guid)
{
    if (guid == kAllOnesGUID || guid == CorvaneHAL::kNoUnitChosen || FileExists(GetDefaultsFileName(guid)))
        return;
    mValuesOwner = guid;
}

bool AppController::SaveMixFile(const std::string& path, uint32_t fileId)
{
    platform::AtomicFile file;
    if (file.Create(path) != 0)
        return false;
    if (mHALCreated)
        Hal().SaveToCnE();
    if (mFrozen) {
        mValues = mFrozenValues;
    } else {
        mValues.clear();
        const int count = mPPlugIn ? mPPlugIn->GetParameterCount() : 0;
        for (int i = 0; i < count; ++i)
            mValues.push_back(GetParameter(i));
    }
    return file.Commit(MixFile::Build(fileId, kMixFileVersion, mValues)) == 0;
}

bool AppController::LoadMixFile(const std::string& path, uint32_t fileId, bool quiet)
{
    if (!mHALCreated || !mPPlugIn || Hal().GetDeviceCount() < 1)
        return false;
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    if (!MixFile::ReadFromDisk(path, &bytes, &size))
        return false;
    ReadMixFile(bytes, size, fileId, quiet);
    return true;
}

void AppController::ReadMixFile(const std::vector<uint8_t>& bytes, uint64_t fileSize, uint32_t fileId, bool quiet)
{
    const float previousRateCode = GetParameterReal(AppParam::kSampleRate);
    const MixFile::ReadResult result = MixFile::Read(bytes, fileSize, fileId, kMixFileVersion,
                                                     static_cast<size_t>(mPPlugIn->GetParameterCount()), &mValues);
    bool applied = true;
    switch (result) {
    case MixFile::ReadResult::kValues:
        applied = ApplyMixValues();
        break;
    case MixFile::ReadResult::kNoValues:
        break;
    default:
        if (!quiet)
            mUI.ShowMessage(ActiveFrame(), MessageForm::kError, MixFile::RefusalText(result), AppTexts::kErrorCaption);
        return;
    }
    // Values loaded while a unit is current are that unit's; a declined load leaves the owner as it was.
    if (applied)
        mValuesOwner = Hal().mGUID;
    SetAvailabilityFromUnit();
    AfterMixLoad(previousRateCode);
}

bool AppController::ApplyMixValues()
{
    CorvaneHAL& hal = Hal();
    const int current = CorvaneHAL::RateToCode(hal.GetSampleRate());
    // A short list has no value for the later parameters, and a value that is not a number is none either.
    auto stored = [this](int index, float* value) {
        if (static_cast<size_t>(index) >= mValues.size() || std::isnan(mValues[static_cast<size_t>(index)]))
            return false;
        *value = mValues[static_cast<size_t>(index)];
        return true;
    };
    std::string text;
    float storedRate = 0.0f;
    if (current >= 1 && current <= kHighestPrefixedRateCode && stored(AppParam::kSampleRate, &storedRate)) {
        const float saved = AppParam::kSampleRateSteps * storedRate + 1.0f;
        if (saved != static_cast<float>(current))
            text = std::string(AppTexts::kRateMismatchStart) + RateName(saved) + AppTexts::kRateMismatchMiddle +
                   RateName(static_cast<float>(current)) + AppTexts::kRateMismatchEnd;
    }
    float adat1 = 0.0f;
    float adat2 = 0.0f;
    const bool adatSaved = (stored(AppParam::kEnableADAT1, &adat1) && adat1 > 0.0f) ||
                           (stored(AppParam::kEnableADAT2, &adat2) && adat2 > 0.0f);
    if (adatSaved && hal.mReducedAVCModel)
        text += text.empty() ? AppTexts::kADATMismatchFirst : AppTexts::kADATMismatchAlso;
    if (!text.empty()) {
        text += AppTexts::kMismatchChoice;
        if (!mUI.ShowMessage(ActiveFrame(), MessageForm::kQuestion, text, kProgramName))
            return false;
    }

    if (static_cast<size_t>(mPPlugIn->GetParameterCount()) < mValues.size())
        return false;
    for (size_t i = 0; i < mValues.size(); ++i) {
        const float value = mValues[i];
        // Values come from outside: a NaN leaves the parameter alone, anything else is kept within 0..1.
        // The unit's own description is never taken from a file: a changed availability would make the
        // ADAT lamps write the enables, and the handler clear solos, in the middle of the load.
        if (Contains(AppTables::kLoadExcluded, i) || Contains(AppTables::kFromTheUnit, i) || std::isnan(value))
            continue;
        SetParameter(static_cast<int>(i), std::clamp(value, 0.0f, 1.0f));
    }
    return true;
}

void AppController::AfterMixLoad(float previousRateCode)
{
    ParameterChanged(AppParam::kAC3Passthrough);
    ParameterChanged(AppParam::kMIDIThrough);
    const int current = CorvaneHAL::RateToCode(Hal().GetSampleRate());
    SetParameterReal(AppParam::kSampleRate,
                     current <= kHighestPrefixedRateCode ? static_cast<float>(current) : previousRateCode);
    for (int index : {AppParam::kEnableSPDIF, AppParam::kEnableADAT1, AppParam::kEnableADAT2})
        SetParameter(index, 1.0f);
    for (int index : {AppParam::kEnableSPDIF, AppParam::kEnableADAT1, AppParam::kEnableADAT2})
        ParameterChanged(index);
    ParameterChanged(AppParam::kSyncSource);
}

void AppController::LoadMixFileDialog(uint32_t fileId)
{
    if (!mHALCreated || Hal().GetDeviceCount() < 1)
        return;
    const FileDialogSpec spec{false, AppTexts::kLoadDialogMessage, "", AppTexts::kMixFileWildcard};
    if (const std::optional<std::string> path = mUI.ChooseFile(ActiveFrame(), spec))
        LoadMixFile(*path, fileId, false);
}

void AppController::SaveMixFileDialog(uint32_t fileId)
{
    const FileDialogSpec spec{true, AppTexts::kSaveDialogMessage, AppTexts::kMixFileDefaultName,
                              AppTexts::kMixFileWildcard};
    if (const std::optional<std::string> path = mUI.ChooseFile(ActiveFrame(), spec))
        SaveMixFile(*path, fileId);
}

void AppController::OpenMixFileFromDesktop(const std::string& path)
{
    // A file handed over while the panel closes would go into a model already saved.
    if (mFrozen || mExiting || !mInitialised)
        return;
    const AppFrame frame = mUI.IsFrameShown(AppFrame::kFloat) ? AppFrame::kFloat : AppFrame::kMain;
    mUI.DetachGUI(frame);
    LoadMixFile(path, kMixFileId, false);
    mUI.AttachGUI(frame);
}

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

std::string AppController::FrameTitle(const std::string& text)
{
    return text.size() > AppTexts::kLongestPrefixedStatus ? text : AppTexts::kTitlePrefix + text;
}

void AppController::SetFrameTitles(const std::string& text)
{
    const std::string title = FrameTitle(text);
    mUI.SetTitle(AppFrame::kFloat, title);
    mUI.SetTitle(AppFrame::kMain, title);
}

void AppController::SetStatusText(const std::string& text)
{
    SetFrameTitles(text);
}

void AppController::ShowNotice(const std::string& message, const std::string& caption)
{
    mUI.ShowMessage(ActiveFrame(), MessageForm::kNotice, message, caption);
}
