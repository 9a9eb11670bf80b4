#include "updater/wx/UpdaterApp.h"

#include "platform/CommandLine.h"
#include "platform/FirmwareImages.h"
#include "platform/SimulatedWorld.h"
#include "updater/CLog.h"
#include "updater/MacDownloader.h"
#include "updater/wx/UpdaterFrame.h"
#include "world/World.h"

#include <wx/cmdline.h>

#include <cstdio>

namespace {

constexpr const char* kAppName = "Corvane Deck Updater";

} // namespace

wxBEGIN_EVENT_TABLE(UpdaterApp, wxApp)
    EVT_QUERY_END_SESSION(UpdaterApp::OnQueryEndSession)
wxEND_EVENT_TABLE()

UpdaterApp::UpdaterApp() = default;
UpdaterApp::~UpdaterApp() = default;

void UpdaterApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddSwitch("", platform::kSimulateSwitch, "run on the simulated unit");
}

bool UpdaterApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    mSimulate = parser.Found(platform::kSimulateSwitch);
    return wxApp::OnCmdLineParsed(parser);
}

bool UpdaterApp::OnCmdLineError(wxCmdLineParser& /*parser*/)
{
    platform::PrintHelpHint(kProgramName, stderr);
    return false;
}

UpdaterFrame* UpdaterApp::Frame() const
{
    return dynamic_cast<UpdaterFrame*>(GetTopWindow());
}

bool UpdaterApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    SetAppName(kAppName);
    if (&platform::GetMainThread() != &mPoster)
        mPreviousPoster = platform::SetMainThread(&mPoster);
    // The old world goes first: it puts back what was installed before it. The world also chooses
    // where the firmware images come from.
    mWorld.reset();
    mWorld = world::InstallWorld(world::Program::Updater, mSimulate,
                                 [](const std::string& line) { CLog::log.LogMessage("%s", line.c_str()); });
    if (const std::string line = mWorld->StartLine(kProgramName); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    // Before the window, so no signal between the two ends the program unasked; the old watch goes
    // first, as it gives the signals back their earlier dispositions.
    mSignals.reset();
    mSignals = std::make_unique<WxSignalWatch>(platform::kQuitSignals, platform::kQuitSignalsUnlessIgnored,
                                               [this](int) { OnQuitSignal(); });
    auto* frame = new UpdaterFrame(GetDownloader(), mPoster, platform::GetFirmwareImages(), *mWorld);
    SetTopWindow(frame);
    frame->Show();
    return true;
}

int UpdaterApp::OnExit()
{
    // Drivers still unloaded go back while the world's driver control is installed, not at static
    // destruction after it has gone.
    GetDownloader().CloseAndDeAuthorize();
    mWorld.reset();
    platform::SetMainThread(mPreviousPoster);
    return wxApp::OnExit();
}

void UpdaterApp::OnQuitSignal()
{
    UpdaterFrame* frame = Frame();
    if (frame && !frame->IsBeingDeleted())
        frame->Controller().RequestQuit();
}

void UpdaterApp::OnQueryEndSession(wxCloseEvent& event)
{
    UpdaterFrame* frame = Frame();
    if (event.CanVeto() && frame &&
        frame->Controller().applicationShouldTerminate() == UnitFlasherController::kTerminateCancel) {
        event.Veto();
        return;
    }
    event.Skip();
}
