// Each program gets its own real services for as long as their guard lives.
#include "platform/AudioDevices.h"
#include "platform/DriverControl.h"
#include "platform/Restart.h"
#include "platform/linux/AlsaAudioDevices.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/LogindRestart.h"
#include "platform/linux/SysfsDriverControl.h"
#include "sim/SimBus.h"
#include "sim/SimWorld.h"
#include "tests/support/SimServices.h"

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lb = platform::linux_backend;

namespace {

// The simulated world's services, installed before the real ones as a harness installs them.
struct SimulatedBefore {
    platform::sim::SimBus bus;
    platform::sim::SimWorld world{platform::sim::SimScenario::BuiltIn(), bus, false};
    SimServices services{world};
};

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
    const SimulatedBefore simulated;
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
    const SimulatedBefore simulated;
    {
        const auto services = lb::InstallLinuxServices(lb::LinuxProgram::ControlPanel);
        const Installed seen = Now();
        EXPECT_TRUE(seen.linuxAudio);
        EXPECT_FALSE(seen.linuxDrivers);
        EXPECT_FALSE(seen.linuxRestart);
    }
    EXPECT_FALSE(Now().linuxAudio);
}

std::string PolicyText()
{
    std::ifstream file(CORVANE_POLKIT_POLICY);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every value the element `tag` holds in `text`, in order.
std::vector<std::string> ValuesOf(const std::string& text, const std::string& tag)
{
    std::vector<std::string> values;
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t from = at + open.size();
        const size_t to = text.find(close, from);
        values.push_back(to == std::string::npos ? std::string("(unclosed)") : text.substr(from, to - from));
    }
    return values;
}

// polkit(8), "DECLARING ACTIONS": allow_any applies to any client, allow_inactive to a local inactive
// session, allow_active to the active local session; each is one of no, yes, auth_self, auth_admin,
// auth_self_keep or auth_admin_keep. Only the user at the machine may ask, and an administrator answers.
TEST(DriverHelperPolicy, AsksForAnAdministratorOnlyInTheActiveLocalSession)
{
    const std::string policy = PolicyText();
    const struct {
        const char* tag;
        const char* value;
    } kDefaults[] = {
        {"allow_any", "no"},
        {"allow_inactive", "no"},
        {"allow_active", "auth_admin_keep"},
    };
    for (const auto& row : kDefaults) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(ValuesOf(policy, row.tag), std::vector<std::string>{row.value}) << policy;
    }
    EXPECT_EQ(ValuesOf(policy, "defaults").size(), 1u) << "one set of defaults, for the one action";
}

// pkexec finds the action by the helper's path; with any other path it would fall back to asking for
// a password at every call.
TEST(DriverHelperPolicy, NamesTheInstalledHelper)
{
    const std::string path = "<annotate key=\"org.freedesktop.policykit.exec.path\">" +
                             lb::SysfsDriverControl::InstalledPaths().helper + "</annotate>";
    EXPECT_NE(PolicyText().find(path), std::string::npos) << PolicyText();
}

} // namespace
