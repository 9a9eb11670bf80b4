// The entry point of corvane-deck-updater.
#include "platform/linux/LinuxMain.h"
#include "updater/wx/UpdaterApp.h"

wxIMPLEMENT_APP_NO_MAIN(UpdaterApp);

int main(int argc, char** argv)
{
    return platform::linux_backend::RunWithLinuxServices(platform::linux_backend::LinuxProgram::Updater, argc, argv,
                                                         [](int& count, char** args) { return wxEntry(count, args); });
}
