#include "updater/wx/UpdaterFrame.h"

#include "world/World.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kUpdateId = 100;
constexpr int kQuitId = 101;
constexpr int kPulseTimerId = 102;
constexpr int kPulseIntervalMs = 100;
constexpr const char* kWindowTitle = "Corvane Deck Updater";
constexpr const char* kUpdateTitle = "Update";
constexpr const char* kQuitTitle = "Quit";
constexpr int kStatusWidth = 440;
constexpr int kBorder = 16;

int GaugeUnits(double value)
{
    return static_cast<int>(std::lround(std::max(value, 0.0)));
}

} // namespace

wxBEGIN_EVENT_TABLE(UpdaterFrame, wxFrame)
    EVT_BUTTON(kUpdateId, UpdaterFrame::OnClickUpdate)
    EVT_BUTTON(kQuitId, UpdaterFrame::OnClickQuit)
    EVT_CLOSE(UpdaterFrame::OnClose)
    EVT_TIMER(kPulseTimerId, UpdaterFrame::OnPulse)
wxEND_EVENT_TABLE()

UpdaterFrame::UpdaterFrame(IDownloader& downloader, platform::MainThreadPoster& poster,
                           platform::FirmwareImages& images, const world::InstalledWorld& world)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(world.WindowTitle(kWindowTitle)), wxDefaultPosition,
              wxDefaultSize, wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      mPrompter(this, [&world](const std::string& title) { return world.WindowTitle(title); })
{
    mPulseTimer.SetOwner(this, kPulseTimerId);
    auto* panel = new wxPanel(this);
    m_ProgressText = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition,
                                      wxSize(FromDIP(kStatusWidth), -1), wxST_NO_AUTORESIZE);
    mNoticeText = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition,
                                   wxSize(FromDIP(kStatusWidth), GetCharHeight()), wxST_NO_AUTORESIZE);
    m_ProgressIndicator = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(FromDIP(kStatusWidth), -1));
    m_QuitButton = new wxButton(panel, kQuitId, kQuitTitle);
    m_UpdateButton = new wxButton(panel, kUpdateId, kUpdateTitle);
    m_UpdateButton->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_QuitButton, 0, wxRIGHT, FromDIP(8));
    buttons->Add(m_UpdateButton);

    // The bar's row keeps its height while the bar is hidden, so the window does not jump when it shows.
    // (A sizer whose items are all hidden takes no room at all, so a spacer holds the height.)
    auto* barRow = new wxBoxSizer(wxHORIZONTAL);
    barRow->Add(0, m_ProgressIndicator->GetBestSize().GetHeight());
    barRow->Add(m_ProgressIndicator, 1, wxALIGN_CENTER_VERTICAL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_ProgressText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(kBorder));
    column->AddSpacer(FromDIP(kBorder / 2));
    column->Add(mNoticeText, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(kBorder));
    column->Add(barRow, 0, wxEXPAND | wxALL, FromDIP(kBorder));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(kBorder));
    panel->SetSizer(column);
    column->SetSizeHints(this);

    mController = std::make_unique<UnitFlasherController>(downloader, *this, mPrompter, poster, images);
    mController->awakeFromNib();
}

UpdaterFrame::~UpdaterFrame()
{
    mPulseTimer.Stop();
    mController.reset();
}

wxString UpdaterFrame::StatusText() const
{
    return m_ProgressText->GetLabelText();
}

wxString UpdaterFrame::NoticeText() const
{
    return mNoticeText->GetLabelText();
}

void UpdaterFrame::SetStatusText(const std::string& text)
{
    m_ProgressText->SetLabelText(wxString::FromUTF8(text));
    // Drawn now rather than at the next idle time, so the text is up before the step it names.
    Update();
}

void UpdaterFrame::ShowNotice(const std::string& text)
{
    mNoticeText->SetLabelText(wxString::FromUTF8(text));
    Update();
}

void UpdaterFrame::ShowProgressBar(bool shown)
{
    m_ProgressIndicator->Show(shown);
    m_ProgressIndicator->GetParent()->Layout();
    if (!shown)
        mPulseTimer.Stop();
}

void UpdaterFrame::SetProgressIndeterminate()
{
    m_ProgressIndicator->Pulse();
    if (!mPulseTimer.IsRunning())
        mPulseTimer.Start(kPulseIntervalMs);
}

void UpdaterFrame::SetProgressDeterminate(double minimum, double maximum)
{
    mPulseTimer.Stop();
    mProgressMinimum = minimum;
    m_ProgressIndicator->SetRange(std::max(GaugeUnits(maximum - minimum), 1));
    m_ProgressIndicator->SetValue(0);
}

void UpdaterFrame::SetProgressValue(double value)
{
    const int units = std::min(GaugeUnits(value - mProgressMinimum), m_ProgressIndicator->GetRange());
    m_ProgressIndicator->SetValue(units);
}

void UpdaterFrame::EnableQuitButton(bool enabled)
{
    m_QuitButton->Enable(enabled);
}

void UpdaterFrame::EnableUpdateButton(bool enabled)
{
    m_UpdateButton->Enable(enabled);
}

void UpdaterFrame::CloseWindow()
{
    Close();
}

void UpdaterFrame::OnClickUpdate(wxCommandEvent&)
{
    mController->OnClickUpdate();
}

void UpdaterFrame::OnClickQuit(wxCommandEvent&)
{
    mController->OnClickQuit();
}

void UpdaterFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !mController->windowShouldClose()) {
        event.Veto();
        // The close button asks what Ctrl-C asks: refused on screen during the download (and not carried
        // out after it: the user sees the outcome), taken once the running check has closed the unit.
        mController->RequestQuit(UnitFlasherController::QuitSource::kCloseButton);
        return;
    }
    // Gone from the screen at once; the destructor may still wait for the worker to close the unit.
    Hide();
    Destroy();
}

void UpdaterFrame::OnPulse(wxTimerEvent&)
{
    m_ProgressIndicator->Pulse();
}
