// The updater program: installs the main-thread poster and opens the window on the process's downloader.
#pragma once
#include "platform/wx/WxMainThreadPoster.h"

#include <wx/app.h>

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

    WxMainThreadPoster mPoster;
    platform::MainThreadPoster* mPreviousPoster = nullptr;  // not owned

    wxDECLARE_EVENT_TABLE();
};
