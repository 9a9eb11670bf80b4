// The updater window's logic: the checks before an update, the worker thread that runs it, and the
// progress, outcome and questions the user sees. Runs on the main thread, but for the worker.
#pragma once
#include "platform/FirmwareImages.h"
#include "platform/MainThread.h"
#include "updater/IDownloader.h"
#include "updater/UpdateProgress.h"
#include "updater/UpdaterPrompter.h"
#include "updater/UpdaterView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Requests the controller can send to the system.
enum SystemEventId { kAERestart };

// Sends `eventId` to the system without waiting for a reply; 0, or the error number.
int SendAppleEventToSystemProcess(SystemEventId eventId);

// The downloader's progress callback; `context` is the controller. Safe on any thread.
void MyDownloaderProgressCallback(void* context, unsigned long stage, unsigned long value);

class UnitFlasherController {
public:
    enum TerminateReply { kTerminateCancel, kTerminateNow };

    // `images` holds one image per model, as the program's world chose them.
    UnitFlasherController(IDownloader& downloader, UpdaterView& view, UpdaterPrompter& prompter,
                          platform::MainThreadPoster& poster, platform::FirmwareImages& images);
    // Waits for the worker thread: the unit is closed and the drivers are back before it returns.
    ~UnitFlasherController();
    UnitFlasherController(const UnitFlasherController&) = delete;
    UnitFlasherController& operator=(const UnitFlasherController&) = delete;

    // The window's state at start: the invitation, no progress bar.
    void awakeFromNib();
    void setProgressString(const std::string& text);
    // Starts the checks. Their waits run on the worker thread, with both buttons disabled and the
    // step's text shown, so the window keeps drawing; each step goes on from a message to the main thread.
    void OnClickUpdate();
    void OnClickQuit();
    // Where a request to end comes from: a signal, or the window's close button.
    enum class QuitSource { kSignal, kCloseButton };
    // A request to end from outside the window's buttons. While the download runs it is refused and the
    // window says so; a signal's is then carried out once the outcome is shown, without the outcome's
    // panels, as no one may be there to answer them, while the close button's user sees the outcome and
    // decides. During the checks the running step finishes, the unit is closed and then the window;
    // otherwise the window closes at once. An open panel is dismissed.
    void RequestQuit(QuitSource source = QuitSource::kSignal);
    bool windowShouldClose() const;
    TerminateReply applicationShouldTerminate() const;
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    // Main thread: shows one progress message; the finished one shows the outcome and its panels.
    void handleProgressMessage(const UpdateProgress& message);
    // Any thread: queues the message for handleProgressMessage on the main thread, without waiting.
    // Messages that arrive after the controller has gone are dropped.
    void PostProgressMessage(const UpdateProgress& message);
    // Waits until the worker thread has finished its step and ended; returns at once without one.
    void JoinWorker();

    bool UpdateInProgress() const { return m_UpdateInProgress; }
    // From the click on Update until the checks stop, are cancelled or start the download.
    bool Checking() const { return mChecking; }

private:
    // Reads the image for `modelId` into mImage and checks that this unit may take it. Before the unit is
    // opened, as opening asks for rights and unloads the drivers. nullptr, or the status to stop on, with
    // a log line that says why.
    const char* ReadImage(uint32_t modelId);
    void AfterOpen();
    bool UserConfirmsVersions(uint32_t unitVersion, uint32_t imageVersion);
    // The end of the checks: `status` shown, both buttons back so the user can try again.
    void StopChecks(const char* status);
    // Closes the unit (which reloads the drivers) on the worker, then shows why the attempt stopped.
    void CloseAndStopChecks(const char* status);
    // Closes the unit and leaves "Update cancelled" up, with only the quit button, until the user quits.
    void CancelChecks();
    void CloseUnitThen(std::function<void()> then);
    void EndChecks();
    void StartUpdate();
    void updateWorkerThread();
    void ShowOutcome(uint32_t result);
    void OfferLogSave();
    // After a failed update that a quit is waiting on: the log goes to a new file in the folder the panel
    // proposes, and a line on standard error names it or says why it could not be saved.
    void SaveLogUnasked();
    // The log with its closing line at `path`; false when it could not be written.
    static bool SaveLog(const std::string& path);
    // The state folder, created; empty when there is none.
    static std::string LogFolder();
    double FullProgress();
    // Runs `work` on the worker thread, then `then` on the main thread unless the controller has gone.
    void RunOnWorker(std::function<void()> work, std::function<void()> then);
    void PostToMain(std::function<void()> task);

    IDownloader& mDownloader;
    UpdaterView& mView;               // not owned
    UpdaterPrompter& mPrompter;       // not owned
    platform::MainThreadPoster& mPoster;  // not owned
    platform::FirmwareImages& mImages;   // not owned
    // The image read for the checks, and the model it was read for.
    std::vector<uint8_t> mImage;
    uint32_t mImageModelId = 0;

    bool m_UpdateInProgress = false;
    // While the checks' panels are up and their steps run on the worker, the event loop can deliver
    // another click, a close or a signal.
    bool mChecking = false;
    bool mShowingOutcome = false;
    bool mQuitRequested = false;
    // Written by the worker before it posts the step's continuation, read by that continuation.
    SWDownloadError mOpenResult = kSWDownloadSuccess;
    std::thread mWorker;
    // Posted messages hold this weakly, so none reaches a controller that has gone.
    std::shared_ptr<UnitFlasherController*> mSelf = std::make_shared<UnitFlasherController*>(this);
};
