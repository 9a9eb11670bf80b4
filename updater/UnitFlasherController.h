// The updater window's logic: the checks before an update, the worker thread that runs it, and the
// progress, outcome and questions the user sees. Runs on the main thread, but for the worker.
#pragma once
#include "platform/MainThread.h"
#include "updater/IDownloader.h"
#include "updater/UpdateProgress.h"
#include "updater/UpdaterPrompter.h"
#include "updater/UpdaterView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

// Requests the controller can send to the system.
enum SystemEventId { kAERestart };

// Sends `eventId` to the system without waiting for a reply; 0, or the error number.
int SendAppleEventToSystemProcess(SystemEventId eventId);

// The downloader's progress callback; `context` is the controller. Safe on any thread.
void MyDownloaderProgressCallback(void* context, unsigned long stage, unsigned long value);

class UnitFlasherController {
public:
    enum TerminateReply { kTerminateCancel, kTerminateNow };

    // `firmwareFolder` holds one image per model; empty when the program's resources cannot be found.
    UnitFlasherController(IDownloader& downloader, UpdaterView& view, UpdaterPrompter& prompter,
                          platform::MainThreadPoster& poster, std::string firmwareFolder);
    // Waits for the worker thread: the unit is closed and the drivers are back before it returns.
    ~UnitFlasherController();
    UnitFlasherController(const UnitFlasherController&) = delete;
    UnitFlasherController& operator=(const UnitFlasherController&) = delete;

    // The window's state at start: the invitation, no progress bar.
    void awakeFromNib();
    void setProgressString(const std::string& text);
    void OnClickUpdate();
    void OnClickQuit();
    bool windowShouldClose() const;
    TerminateReply applicationShouldTerminate() const;
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    // Main thread: shows one progress message; the finished one shows the outcome and its panels.
    void handleProgressMessage(const UpdateProgress& message);
    // Any thread: queues the message for handleProgressMessage on the main thread, without waiting.
    // Messages that arrive after the controller has gone are dropped.
    void PostProgressMessage(const UpdateProgress& message);
    // Waits until a started worker thread has closed the unit and ended; returns at once otherwise.
    void JoinWorker();

    bool UpdateInProgress() const { return m_UpdateInProgress; }

private:
    enum class CheckOutcome { Stopped, Cancelled, GoOn };

    CheckOutcome RunChecks();
    // Closes the unit (which reloads the drivers) and shows why the attempt stopped.
    CheckOutcome StopChecks(const char* status);
    bool UserConfirmsVersions(uint32_t unitVersion, uint32_t imageVersion);
    void StartUpdate();
    void updateWorkerThread();
    void ShowOutcome(uint32_t result);
    void OfferLogSave();
    double FullProgress();

    IDownloader& mDownloader;
    UpdaterView& mView;               // not owned
    UpdaterPrompter& mPrompter;       // not owned
    platform::MainThreadPoster& mPoster;  // not owned
    const std::string mFirmwareFolder;

    bool m_UpdateInProgress = false;
    // The checks run modal panels, whose event loop can deliver another click or a close.
    bool mChecking = false;
    std::thread mWorker;
    // Posted messages hold this weakly, so none reaches a controller that has gone.
    std::shared_ptr<UnitFlasherController*> mSelf = std::make_shared<UnitFlasherController*>(this);
};
