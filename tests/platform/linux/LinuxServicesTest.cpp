// Each program gets its own real services for as long as their guard lives.
#include "platform/AudioDevices.h"
#include "platform/DriverControl.h"
#include "platform/Restart.h"
#include "platform/linux/AlsaAudioDevices.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/LogindRestart.h"
#include "platform/linux/SysfsDriverControl.h"

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>

namespace lb = platform::linux_backend;

namespace {

// Which services are the process's now.
struct Installed {
    bool linuxDrivers = false;
    bool linuxRestart = false;
    bool linuxAudio = false;
};

Installed Now()
{
    return {dynamic_cast<lb::SysfsDriverControl*>(&platform::GetDriverControl()) != nullptr,
            dynamic_cast<lb::LogindRestart*>(&platform::GetRestart()) != nullptr,
            dynamic_cast<lb::AlsaAudioDevices*>(&platform::GetAudioDevices()) != nullptr};
}

TEST(LinuxServices, TheUpdaterGetsTheDriverHandOverAndTheRestartAndTheSimulationComesBackAfterwards)
{
    {
        const auto services = lb::InstallLinuxServices(lb::LinuxProgram::Updater);
        const Installed seen = Now();
        EXPECT_TRUE(seen.linuxDrivers);
        EXPECT_TRUE(seen.linuxRestart);
        EXPECT_FALSE(seen.linuxAudio);
    }
    const Installed after = Now();
    EXPECT_FALSE(after.linuxDrivers);
    EXPECT_FALSE(after.linuxRestart);
}

TEST(LinuxServices, TheControlPanelGetsTheRealAudioDevicesOnly)
{
    {
        const auto services = lb::InstallLinuxServices(lb::LinuxProgram::ControlPanel);
        const Installed seen = Now();
        EXPECT_TRUE(seen.linuxAudio);
        EXPECT_FALSE(seen.linuxDrivers);
        EXPECT_FALSE(seen.linuxRestart);
    }
    EXPECT_FALSE(Now().linuxAudio);
}

// pkexec finds the action by the helper's path; with any other path it would fall back to asking for
// a password at every call.
TEST(DriverHelperPolicy, KeepsTheAdministratorsAnswerForTheInstalledHelper)
{
    std::ifstream file(CORVANE_POLKIT_POLICY);
    std::stringstream text;
    text << file.rdbuf();
    const std::string policy = text.str();
    EXPECT_NE(policy.find("<allow_active>auth_admin_keep</allow_active>"), std::string::npos);
    EXPECT_NE(policy.find("<allow_inactive>auth_admin_keep</allow_inactive>"), std::string::npos);
    EXPECT_NE(policy.find("<allow_any>auth_admin_keep</allow_any>"), std::string::npos);
    const std::string path = "<annotate key=\"org.freedesktop.policykit.exec.path\">" +
                             lb::SysfsDriverControl::InstalledPaths().helper + "</annotate>";
    EXPECT_NE(policy.find(path), std::string::npos) << policy;
}

} // namespace
