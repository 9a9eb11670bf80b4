// The entry point of corvane-deck-updater.
#include "platform/wx/WxProgramMain.h"
#include "updater/UpdaterUsage.h"
#include "updater/wx/UpdaterApp.h"

wxIMPLEMENT_APP_NO_MAIN(UpdaterApp);

int main(int argc, char** argv)
{
    return WxProgramMain(argc, argv, UpdaterApp::kProgramName, UpdaterUsage::kHelp);
}
