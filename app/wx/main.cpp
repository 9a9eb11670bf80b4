#include "app/wx/CorvaneControlApp.h"
#include "platform/linux/LinuxMain.h"

wxIMPLEMENT_APP_NO_MAIN(CorvaneControlApp);

int main(int argc, char** argv)
{
    return platform::linux_backend::RunWithLinuxServices(platform::linux_backend::LinuxProgram::ControlPanel, argc,
                                                         argv, [](int& count, char** args) { return wxEntry(count, args); });
}
