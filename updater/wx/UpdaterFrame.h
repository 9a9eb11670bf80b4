// The updater's one window: status text, progress bar, Update and Quit, driven by its controller.
#pragma once
#include "updater/UnitFlasherController.h"
#include "updater/UpdaterView.h"
#include "updater/wx/WxUpdaterPrompter.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <string>

class wxButton;
class wxGauge;
class wxStaticText;

namespace world {
class InstalledWorld;
}

class UpdaterFrame final : public wxFrame, public UpdaterView {
public:
    // The window and its panels are titled as `world`'s windows are.
    UpdaterFrame(IDownloader& downloader, platform::MainThreadPoster& poster, platform::FirmwareImages& images,
                 const world::InstalledWorld& world);
    // Waits for an update's worker thread, which closes the unit, before the window goes.
    ~UpdaterFrame() override;

    UnitFlasherController& Controller() { return *mController; }
    wxString StatusText() const;
    wxString NoticeText() const;
    wxButton* UpdateButton() const { return m_UpdateButton; }
    wxButton* QuitButton() const { return m_QuitButton; }
    wxGauge* ProgressBar() const { return m_ProgressIndicator; }

    // UpdaterView
    void SetStatusText(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void ShowProgressBar(bool shown) override;
    void SetProgressIndeterminate() override;
    void SetProgressDeterminate(double minimum, double maximum) override;
    void SetProgressValue(double value) override;
    void EnableQuitButton(bool enabled) override;
    void EnableUpdateButton(bool enabled) override;
    void CloseWindow() override;

private:
    void OnClickUpdate(wxCommandEvent& event);
    void OnClickQuit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPulse(wxTimerEvent& event);

    wxStaticText* m_ProgressText = nullptr;      // not owned
    wxStaticText* mNoticeText = nullptr;         // not owned
    wxGauge* m_ProgressIndicator = nullptr;      // not owned
    wxButton* m_QuitButton = nullptr;            // not owned
    wxButton* m_UpdateButton = nullptr;          // not owned
    // A running bar moves only while something pulses it.
    wxTimer mPulseTimer{this};
    double mProgressMinimum = 0;
    WxUpdaterPrompter mPrompter;
    std::unique_ptr<UnitFlasherController> mController;

    wxDECLARE_EVENT_TABLE();
};
