// The updater program: installs the main-thread poster and opens the window on the process's downloader.
#pragma once
#include "platform/wx/WxMainThreadPoster.h"
#include "platform/wx/WxSignalWatch.h"
#include "updater/UpdaterTexts.h"

#include <wx/app.h>

#include <memory>

class UpdaterFrame;

namespace world {
class InstalledWorld;
}

class UpdaterApp final : public wxApp {
public:
    // The window, while it is up.
    UpdaterFrame* Frame() const;

    UpdaterApp();
    ~UpdaterApp() override;

    // wxApp
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    // The parser has printed what was wrong; one line says where the usage is.
    bool OnCmdLineError(wxCmdLineParser& parser) override;

    // The program's name in its own messages.
    static constexpr const char* kProgramName = updater_text::kProgramName;

private:
    void OnQueryEndSession(wxCloseEvent& event);
    // A quit signal (platform::kQuitSignals) asks the window to quit; it decides when that is safe.
    void OnQuitSignal();

    WxMainThreadPoster mPoster;
    platform::MainThreadPoster* mPreviousPoster = nullptr;  // not owned
    bool mSimulate = false;
    std::unique_ptr<world::InstalledWorld> mWorld;
    // Kept past the window: the drivers may still be coming back while the program ends.
    std::unique_ptr<WxSignalWatch> mSignals;

    wxDECLARE_EVENT_TABLE();
};
