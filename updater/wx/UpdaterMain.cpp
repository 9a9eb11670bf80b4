// The entry point of corvane-deck-updater.
#include "platform/wx/WxProgramMain.h"
#include "updater/UpdaterUsage.h"
#include "updater/wx/UpdaterApp.h"

// UpdaterApp::OnInit chooses the world the program runs on, simulated or Linux's, and installs its
// services (world::InstallWorld).
wxIMPLEMENT_APP_NO_MAIN(UpdaterApp);

int main(int argc, char** argv)
{
    return WxProgramMain(argc, argv, UpdaterApp::kProgramName, UpdaterUsage::kHelp);
}
