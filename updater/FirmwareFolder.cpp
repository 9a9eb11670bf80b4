/*
 * Picks the firmware folder from the executable's folder; the installed path is returned without
 * checking that it exists.
 */
#include "updater/FirmwareFolder.h"

#include "platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kBuildTreeFolder = "/firmware";
constexpr const char* kInstalledFolder = "/../share/corvane-control-deck/firmware";

} // namespace

std::string FirmwareFolder()
{
    return FirmwareFolderFor(platform::ExecutableDir());
}

std::string FirmwareFolderFor(const std::string& executableDir)
{
    if (executableDir.empty())
        return {};
    const std::string beside = executableDir + kBuildTreeFolder;
    // With an error code the lookup does not throw, and a failed one counts as no folder.
    std::error_code ec;
    if (std::filesystem::is_directory(beside, ec))
        return beside;
    return executableDir + kInstalledFolder;
}
