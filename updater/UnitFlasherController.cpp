#include "updater/UnitFlasherController.h"

#include "platform/Paths.h"
#include "platform/Restart.h"
#include "platform/WallClock.h"
#include "updater/CLog.h"
#include "updater/FirmwareImage.h"
#include "updater/UpdaterTexts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace text = updater_text;

namespace {

constexpr const char* kReadImageSignature = "const char* UnitFlasherController::ReadImage(uint32_t)";

// A file that is there but holds no image stops the update as a bad image would; any other failure
// says the file could not be read.
const char* ImageErrorStatus(int error)
{
    return error == ENOEXEC || error == EFBIG ? text::kCouldNotStart : text::kImageUnreadable;
}

// Why the checks stopped at the image: in the update's log, and on standard error, as the log is
// offered for saving only after a download.
void LogImageStop(const std::string& why)
{
    const std::string line = std::string(kReadImageSignature) + " : " + why + "\n";
    CLog::log.LogMessage("%s", line.c_str());
    std::fputs(line.c_str(), stderr);
}

} // namespace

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
                                             platform::MainThreadPoster& poster, platform::FirmwareImages& images)
    : mDownloader(downloader), mView(view), mPrompter(prompter), mPoster(poster), mImages(images)
{
}

UnitFlasherController::~UnitFlasherController()
{
    JoinWorker();
    // Checks cut short by a forced end would leave the unit open; close it while the program still
    // waits here rather than on its way out.
    if (mChecking)
        mDownloader.CloseAndDeAuthorize();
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
    mView.EnableQuitButton(false);
    mView.EnableUpdateButton(false);
    const int units = mDownloader.CountCorvanes();
    if (units <= 0)
        return StopChecks(text::kNoUnit);
    if (units >= 2)
        return StopChecks(text::kSeveralUnits);
    // Opening asks for rights and unloads the drivers: only for an image this unit may take.
    if (const char* status = ReadImage(mDownloader.GetConnectedModelID()))
        return StopChecks(status);
    // Rights, unloading the drivers and opening the unit take seconds.
    setProgressString(text::kOpening);
    RunOnWorker([this] { mOpenResult = mDownloader.OpenAndAuthorize(); }, [this] { AfterOpen(); });
}

void UnitFlasherController::AfterOpen()
{
    if (mOpenResult != kSWDownloadSuccess)
        return CloseAndStopChecks(text::kCouldNotOpen);
    if (mQuitRequested)
        return CloseUnitThen([this] { EndChecks(); });
    const uint32_t modelId = mDownloader.GetHardwareModelID();
    if (!firmware::ResourceName(modelId))
        return CloseAndStopChecks(text::kNotCompatible);
    // The unit says another model than its GUID did: its own image, checked the same way.
    if (modelId != mImageModelId) {
        if (const char* status = ReadImage(modelId))
            return CloseAndStopChecks(status);
    }
    std::vector<uint8_t> image = std::move(mImage);
    mImage.clear();
    mImageModelId = 0;

    setProgressString(text::kPreparing);
    unsigned long imageVersion = 0;
    if (mDownloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), &imageVersion) != kSWDownloadSuccess)
        return CloseAndStopChecks(text::kCouldNotStart);
    // A quit asked for while the question is up dismisses it, so it lands here too.
    if (!UserConfirmsVersions(mDownloader.GetDeviceSoftwareVersion(), static_cast<uint32_t>(imageVersion)))
        return CancelChecks();
    // One that came in just after the answer: the download must not start.
    if (mQuitRequested)
        return CloseUnitThen([this] { EndChecks(); });
    StartUpdate();
}

const char* UnitFlasherController::ReadImage(uint32_t modelId)
{
    mImage.clear();
    mImageModelId = 0;
    const std::string fileName = firmware::ImageFileName(modelId);
    if (fileName.empty())
        return text::kNotCompatible;
    const std::string where = mImages.Where();
    if (where.empty()) {
        LogImageStop("no folder to find " + fileName + " in");
        return text::kNoResources;
    }
    std::vector<uint8_t> image;
    if (const int error = firmware::ReadImageFile(mImages, fileName, image); error != 0) {
        LogImageStop("no usable firmware image " + fileName + " in " + where + " (" + std::strerror(error) + ")");
        return ImageErrorStatus(error);
    }
    const firmware::Verdict verdict =
        firmware::Admit(image.data(), image.size(), modelId, mImages.TakesSimulatorImages());
    if (verdict != firmware::Verdict::Valid) {
        LogImageStop(fileName + " in " + where + " " + firmware::RefusalReason(verdict));
        return text::kCouldNotStart;
    }
    mImage = std::move(image);
    mImageModelId = modelId;
    return nullptr;
}

void UnitFlasherController::OnClickQuit()
{
    mView.CloseWindow();
}

void UnitFlasherController::RequestQuit(QuitSource source)
{
    if (m_UpdateInProgress && !mShowingOutcome) {
        // Stopping the download could leave the unit without firmware; a signal's quit waits for its end.
        if (source == QuitSource::kSignal)
            mQuitRequested = true;
        mView.ShowNotice(text::kQuitRefused);
        return;
    }
    mQuitRequested = true;
    mPrompter.DismissPanel();
    if (!mChecking && !mShowingOutcome)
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

void UnitFlasherController::StopChecks(const char* status)
{
    setProgressString(status);
    mView.EnableQuitButton(true);
    mView.EnableUpdateButton(true);
    EndChecks();
}

void UnitFlasherController::CloseAndStopChecks(const char* status)
{
    CloseUnitThen([this, status] { StopChecks(status); });
}

void UnitFlasherController::CancelChecks()
{
    CloseUnitThen([this] {
        setProgressString(text::kCancelled);
        // The update button stays off: the user declined this run's update.
        mView.EnableQuitButton(true);
        EndChecks();
    });
}

void UnitFlasherController::CloseUnitThen(std::function<void()> then)
{
    // Closing waits for the unit and reloads the drivers: seconds.
    setProgressString(text::kClosing);
    RunOnWorker([this] { mDownloader.CloseAndDeAuthorize(); }, std::move(then));
}

void UnitFlasherController::EndChecks()
{
    mChecking = false;
    if (mQuitRequested)
        mView.CloseWindow();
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
    mChecking = false;
    mView.EnableQuitButton(false);
    mView.EnableUpdateButton(false);
    mView.ShowProgressBar(true);
    mView.SetProgressIndeterminate();
    JoinWorker();
    mWorker = std::thread([this] { updateWorkerThread(); });
}

void UnitFlasherController::RunOnWorker(std::function<void()> work, std::function<void()> then)
{
    JoinWorker();
    mWorker = std::thread([this, work = std::move(work), then = std::move(then)]() mutable {
        work();
        PostToMain(std::move(then));
    });
}

void UnitFlasherController::PostToMain(std::function<void()> task)
{
    std::weak_ptr<UnitFlasherController*> self = mSelf;
    mPoster.Post([self, task = std::move(task)] {
        if (self.lock())
            task();
    });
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
    PostToMain([this, message] { handleProgressMessage(message); });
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
    // The download is over: a quit asked for from here on dismisses the panels and then ends.
    mShowingOutcome = true;
    // One asked for during the download ends the program now, without panels: whoever asked is not
    // waiting to answer them.
    const bool quitWaiting = mQuitRequested;
    mView.ShowNotice({});
    mView.SetProgressDeterminate(0.0, FullProgress());
    mView.SetProgressValue(FullProgress());
    if (result != kSWDownloadSuccess) {
        setProgressString(text::kFailed);
        if (quitWaiting)
            SaveLogUnasked();
        else
            OfferLogSave();
    } else {
        setProgressString(text::kSucceeded);
        // Escape or closing the panel leaves the restart for later.
        if (!quitWaiting && mPrompter.RunAlert(text::kAlertTitle, text::kRestartQuestion, text::kRestartNow,
                                               text::kRestartLater) == AlertAnswer::DefaultButton)
            SendAppleEventToSystemProcess(kAERestart);
    }
    // The update button stays disabled: one run of the updater makes one attempt on the unit.
    mView.EnableQuitButton(true);
    m_UpdateInProgress = false;
    mShowingOutcome = false;
    if (mQuitRequested)
        mView.CloseWindow();
}

std::string UnitFlasherController::LogFolder()
{
    const std::string folder = platform::StateDir();
    // The panel opens in the folder only when it exists.
    platform::MakeDirs(folder);
    return folder;
}

bool UnitFlasherController::SaveLog(const std::string& path)
{
    CLog::log.LogMessage("%s", text::kLogTrailer);
    return CLog::log.SaveToFile(path.c_str());
}

void UnitFlasherController::OfferLogSave()
{
    std::string path;
    if (!mPrompter.ChooseSavePath(text::kSaveLogTitle, LogFolder(), text::kLogFileName, path))
        return;
    if (!SaveLog(path))
        mPrompter.ShowMessage(text::kAlertTitle, std::string(text::kLogNotSaved) + "\n" + path);
}

void UnitFlasherController::SaveLogUnasked()
{
    // The log of a failed update is lost with the program. Kept in the folder the save panel proposes,
    // under a name of its own ("CorvaneDeckUpdater-20261218T031000Z.log"), never over anything there nor
    // through a link. No one is asked, so standard error says where it went, or why nowhere.
    const std::string folder = LogFolder();
    std::string said = std::string(text::kProgramName) + ": ";
    if (folder.empty()) {
        said.append(text::kLogNotSavedUnasked).append(text::kNoStateFolder);
    } else {
        const std::string proposed = text::kLogFileName;
        const size_t dot = proposed.rfind('.');
        const std::string name = proposed.substr(0, dot) + "-" +
                                 platform::UtcStamp(platform::WallClockSeconds()) + proposed.substr(dot);
        CLog::log.LogMessage("%s", text::kLogTrailer);
        std::string savedTo;
        const int error = CLog::log.SaveToNewFile(folder + "/" + name, &savedTo);
        if (error == 0)
            said.append(text::kLogSavedUnasked).append(savedTo);
        else
            said.append(text::kLogNotSavedUnasked).append(" in ").append(folder).append(": ").append(
                error == EEXIST ? name + text::kEveryLogNameTaken : std::string(std::strerror(error)));
    }
    std::fprintf(stderr, "%s\n", said.c_str());
    std::fflush(stderr);
}
