// The updater program: installs the main-thread poster and opens the window on the process's downloader.
#pragma once
#include "platform/wx/WxMainThreadPoster.h"
#include "platform/wx/WxSignalWatch.h"

#include <wx/app.h>

#include <memory>

class UpdaterFrame;

class UpdaterApp final : public wxApp {
public:
    // The window, while it is up.
    UpdaterFrame* Frame() const;

    // wxApp
    bool OnInit() override;
    int OnExit() override;

private:
    void OnQueryEndSession(wxCloseEvent& event);
    // Interrupt, terminate and hang-up ask the window to quit; it decides when that is safe.
    void OnQuitSignal();

    WxMainThreadPoster mPoster;
    platform::MainThreadPoster* mPreviousPoster = nullptr;  // not owned
    // Kept past the window: the drivers may still be coming back while the program ends.
    std::unique_ptr<WxSignalWatch> mSignals;

    wxDECLARE_EVENT_TABLE();
};
