/*
 * Launches the updater program, then closes the unit; the early return on an error keeps that
 * close from running, and the error's number can be turned into a message.
 */
#include "app/UpdaterLaunch.h"

#include "app/AppTexts.h"
#include "platform/Launch.h"
#include "platform/SimulatedWorld.h"
#include "unit/CorvaneHAL.h"

#include <cstring>

int StartUpdater(const std::string& path, CorvaneHAL& hal, bool simulated)
{
    std::vector<std::string> arguments;
    if (simulated)
        arguments.push_back(platform::kSimulateArgument);
    if (const int error = platform::StartProgram(path, arguments); error != 0)
        return error;
    hal.Close();
    return 0;
}

std::string UpdaterStartFailedText(int error)
{
    return std::string(AppTexts::kUpdaterNotStarted) + std::strerror(error) + ".";
}
