// The controller's life: making and freeing the model and the unit manager, the first state, the exit,
// and the texts of the two frames.
#include "app/AppController.h"

#include "app/AppControllerShared.h"
#include "app/AppParameters.h"
#include "app/AppTexts.h"
#include "platform/Clock.h"

using app_controller::Hal;

namespace {

constexpr uint64_t kExitPollMs = 10;
// Every pass runs on the main thread, so one still running when the exit begins is one the exit was
// called from inside; waiting longer would wait for ever.
constexpr int kExitPolls = 100;

} // namespace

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
    if (mSettingAvailability)
        return;
    mSettingAvailability = true;
    const UnitAvailability unit = AvailabilityFor(Hal().mReducedAVCModel);
    SetParameter(AppParam::kADAT1Available, unit.adat1);
    SetParameter(AppParam::kADAT2Available, unit.adat2);
    SetParameter(AppParam::kModelXL, unit.modelXL);
    mSettingAvailability = false;
}

void AppController::LoadStartupFile()
{
    // A named file whose values were not taken (unreadable, refused or declined) leaves a start without a
    // file: the unit's defaults, quietly, so the session still belongs to the unit. Never both. A start
    // asks whether to load a file that does not fit the unit once: after a No, the defaults file gets it too,
    // and is kept aside as if declined itself.
    Mismatch mismatch = Mismatch::kAsk;
    if (!mFileName.empty()) {
        const LoadOutcome::Kind named = Load(mFileName, kMixFileId, mQuiet).kind;
        if (named == LoadOutcome::kLoaded)
            return;
        if (named == LoadOutcome::kDeclined)
            mismatch = Mismatch::kDecline;
    }
    if (Hal().GetDeviceCount() < 1)
        return;
    mFileName = GetDefaultsFileName(Hal().mGUID);
    LoadDefaultsFile(Hal().mGUID, mismatch);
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
