#include "app/AppUsage.h"
#include "app/wx/CorvaneControlApp.h"
#include "platform/wx/WxProgramMain.h"

// CorvaneControlApp::OnInit chooses the world the program runs on, simulated or Linux's, and installs its
// services (world::InstallWorld).
wxIMPLEMENT_APP_NO_MAIN(CorvaneControlApp);

int main(int argc, char** argv)
{
    CorvaneControlApp::KeepCommandLine(argc, argv);
    return WxProgramMain(argc, argv, CorvaneControlApp::kProgramName, AppUsage::kHelp);
}
