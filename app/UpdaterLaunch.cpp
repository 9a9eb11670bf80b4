#include "app/UpdaterLaunch.h"

#include "app/AppTexts.h"
#include "platform/Launch.h"
#include "unit/CorvaneHAL.h"

#include <cstring>

int StartUpdater(const std::string& path, CorvaneHAL& hal)
{
    if (const int error = platform::StartProgram(path); error != 0)
        return error;
    hal.Close();
    return 0;
}

std::string UpdaterStartFailedText(int error)
{
    return std::string(AppTexts::kUpdaterNotStarted) + std::strerror(error) + ".";
}
