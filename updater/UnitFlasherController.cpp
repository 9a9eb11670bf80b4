#include "updater/UnitFlasherController.h"

#include "platform/Paths.h"
#include "platform/Restart.h"
#include "updater/CLog.h"
#include "updater/FirmwareImage.h"
#include "updater/UpdaterTexts.h"

#include <cerrno>
#include <utility>
#include <vector>

namespace text = updater_text;

int SendAppleEventToSystemProcess(SystemEventId eventId)
{
    switch (eventId) {
    case kAERestart:
        return platform::GetRestart().Request();
    }
    return EINVAL;
}

void MyDownloaderProgressCallback(void* context, unsigned long stage, unsigned long value)
{
    static_cast<UnitFlasherController*>(context)->PostProgressMessage(
        UpdateProgress(static_cast<uint32_t>(stage), static_cast<uint32_t>(value)));
}

UnitFlasherController::UnitFlasherController(IDownloader& downloader, UpdaterView& view, UpdaterPrompter& prompter,
                                             platform::MainThreadPoster& poster, std::string firmwareFolder)
    : mDownloader(downloader), mView(view), mPrompter(prompter), mPoster(poster),
      mFirmwareFolder(std::move(firmwareFolder))
{
}

UnitFlasherController::~UnitFlasherController()
{
    JoinWorker();
}

void UnitFlasherController::awakeFromNib()
{
    setProgressString(text::kInvitation);
    mView.ShowProgressBar(false);
    m_UpdateInProgress = false;
}

void UnitFlasherController::setProgressString(const std::string& text)
{
    mView.SetStatusText(text);
}

void UnitFlasherController::OnClickUpdate()
{
    if (mChecking || m_UpdateInProgress)
        return;
    mChecking = true;
    const CheckOutcome outcome = RunChecks();
    mChecking = false;
    if (outcome == CheckOutcome::Cancelled)
        mView.CloseWindow();
    else if (outcome == CheckOutcome::GoOn)
        StartUpdate();
}

void UnitFlasherController::OnClickQuit()
{
    mView.CloseWindow();
}

bool UnitFlasherController::windowShouldClose() const
{
    return !m_UpdateInProgress && !mChecking;
}

UnitFlasherController::TerminateReply UnitFlasherController::applicationShouldTerminate() const
{
    return windowShouldClose() ? kTerminateNow : kTerminateCancel;
}

UnitFlasherController::CheckOutcome UnitFlasherController::RunChecks()
{
    const int units = mDownloader.CountCorvanes();
    if (units <= 0) {
        setProgressString(text::kNoUnit);
        return CheckOutcome::Stopped;
    }
    if (units >= 2) {
        setProgressString(text::kSeveralUnits);
        return CheckOutcome::Stopped;
    }
    if (mDownloader.OpenAndAuthorize() != kSWDownloadSuccess)
        return StopChecks(text::kCouldNotOpen);
    const char* resource = firmware::ResourceName(mDownloader.GetHardwareModelID());
    if (!resource)
        return StopChecks(text::kNotCompatible);
    if (mFirmwareFolder.empty())
        return StopChecks(text::kNoResources);

    std::vector<uint8_t> image;
    const std::string path = mFirmwareFolder + "/" + resource + "." + firmware::kResourceType;
    const int readError = firmware::ReadImageFile(path, image);
    // A file too short for a header, or far too long, is there but is no image.
    if (readError == EINVAL || readError == EFBIG)
        return StopChecks(text::kCouldNotStart);
    if (readError != 0)
        return StopChecks(text::kImageUnreadable);

    setProgressString(text::kPreparing);
    unsigned long imageVersion = 0;
    if (mDownloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), &imageVersion) != kSWDownloadSuccess)
        return StopChecks(text::kCouldNotStart);
    if (!UserConfirmsVersions(mDownloader.GetDeviceSoftwareVersion(), static_cast<uint32_t>(imageVersion))) {
        mDownloader.CloseAndDeAuthorize();
        setProgressString(text::kCancelled);
        return CheckOutcome::Cancelled;
    }
    return CheckOutcome::GoOn;
}

UnitFlasherController::CheckOutcome UnitFlasherController::StopChecks(const char* status)
{
    mDownloader.CloseAndDeAuthorize();
    setProgressString(status);
    return CheckOutcome::Stopped;
}

bool UnitFlasherController::UserConfirmsVersions(uint32_t unitVersion, uint32_t imageVersion)
{
    // Only the button that says so goes on: Escape or closing the panel keeps the firmware.
    switch (firmware::CompareVersions(unitVersion, imageVersion)) {
    case firmware::VersionStep::Downgrade:
        return mPrompter.RunAlert(text::kAlertTitle, text::kDowngradeQuestion, text::kKeepFirmware,
                                  text::kDowngrade) == AlertAnswer::AlternateButton;
    case firmware::VersionStep::Same:
        return mPrompter.RunAlert(text::kAlertTitle, text::kSameVersionQuestion, text::kSkipUpdate,
                                  text::kUpdateAnyway) == AlertAnswer::AlternateButton;
    case firmware::VersionStep::Upgrade:
        return true;
    }
    return false;
}

void UnitFlasherController::StartUpdate()
{
    m_UpdateInProgress = true;
    mView.EnableQuitButton(false);
    mView.EnableUpdateButton(false);
    mView.ShowProgressBar(true);
    mView.SetProgressIndeterminate();
    JoinWorker();
    mWorker = std::thread([this] { updateWorkerThread(); });
}

void UnitFlasherController::updateWorkerThread()
{
    mDownloader.mProgressContext = this;
    mDownloader.mProgressCallback = &MyDownloaderProgressCallback;
    const SWDownloadError result = mDownloader.DownloadBCDOver1394();
    mDownloader.mProgressCallback = nullptr;
    mDownloader.mProgressContext = nullptr;
    MyDownloaderProgressCallback(this, kStageFinished, static_cast<unsigned long>(result));
    mDownloader.CloseAndDeAuthorize();
}

void UnitFlasherController::PostProgressMessage(const UpdateProgress& message)
{
    std::weak_ptr<UnitFlasherController*> self = mSelf;
    mPoster.Post([self, message] {
        if (std::shared_ptr<UnitFlasherController*> alive = self.lock())
            (*alive)->handleProgressMessage(message);
    });
}

void UnitFlasherController::JoinWorker()
{
    if (mWorker.joinable())
        mWorker.join();
}

void UnitFlasherController::handleProgressMessage(const UpdateProgress& message)
{
    switch (message.stage) {
    case kStageStartingBootLoader:
        mView.SetProgressIndeterminate();
        setProgressString(text::kStartingBootLoader);
        break;
    case kStagePreparingDevice:
        setProgressString(text::kPreparingDevice);
        break;
    case kStageSendingData:
        if (message.progress == 0) {
            mView.SetProgressDeterminate(0.0, FullProgress());
            mView.SetProgressValue(0.0);
            setProgressString(text::kSending);
        } else {
            mView.SetProgressValue(message.progress);
        }
        break;
    case kStageFinishing:
        mView.SetProgressIndeterminate();
        setProgressString(text::kFinishing);
        break;
    case kStageBooting:
        setProgressString(text::kBooting);
        break;
    case kStageFinished:
        ShowOutcome(message.progress);
        break;
    default:
        break;
    }
}

double UnitFlasherController::FullProgress()
{
    // One more than the image, so the bar is full only once the download has finished.
    return static_cast<double>(mDownloader.GetDownloadSize()) + 1.0;
}

void UnitFlasherController::ShowOutcome(uint32_t result)
{
    mView.SetProgressDeterminate(0.0, FullProgress());
    mView.SetProgressValue(FullProgress());
    if (result != kSWDownloadSuccess) {
        setProgressString(text::kFailed);
        OfferLogSave();
    } else {
        setProgressString(text::kSucceeded);
        // Escape or closing the panel leaves the restart for later.
        if (mPrompter.RunAlert(text::kAlertTitle, text::kRestartQuestion, text::kRestartNow, text::kRestartLater) ==
            AlertAnswer::DefaultButton)
            SendAppleEventToSystemProcess(kAERestart);
    }
    // The update button stays disabled: one run of the updater makes one attempt on the unit.
    mView.EnableQuitButton(true);
    m_UpdateInProgress = false;
}

void UnitFlasherController::OfferLogSave()
{
    const std::string folder = platform::StateDir();
    // The panel opens in the folder only when it exists.
    platform::MakeDirs(folder);
    std::string path;
    if (!mPrompter.ChooseSavePath(text::kSaveLogTitle, folder, text::kLogFileName, path))
        return;
    CLog::log.LogMessage("%s", text::kLogTrailer);
    if (!CLog::log.SaveToFile(path.c_str()))
        mPrompter.ShowMessage(text::kAlertTitle, std::string(text::kLogNotSaved) + "\n" + path);
}
