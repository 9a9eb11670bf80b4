// The programs' entry installs the real services unless the simulated world is chosen.
#include "platform/AudioDevices.h"
#include "platform/DriverControl.h"
#include "platform/Restart.h"
#include "platform/linux/AlsaAudioDevices.h"
#include "platform/linux/LinuxMain.h"
#include "platform/linux/LogindRestart.h"
#include "platform/linux/SysfsDriverControl.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lb = platform::linux_backend;

namespace {

// What the entry saw: its arguments and the services installed while it ran.
struct Seen {
    std::vector<std::string> args;
    bool linuxDrivers = false;
    bool linuxRestart = false;
    bool linuxAudio = false;
};
Seen g_Seen;

int Entry(int& argc, char** argv)
{
    g_Seen.args.assign(argv, argv + argc);
    g_Seen.linuxDrivers = dynamic_cast<lb::SysfsDriverControl*>(&platform::GetDriverControl()) != nullptr;
    g_Seen.linuxRestart = dynamic_cast<lb::LogindRestart*>(&platform::GetRestart()) != nullptr;
    g_Seen.linuxAudio = dynamic_cast<lb::AlsaAudioDevices*>(&platform::GetAudioDevices()) != nullptr;
    return 7;
}

class ProgramEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("CORVANE_SIM");
        unsetenv("CORVANE_SIMULATED");
        g_Seen = {};
    }
    void TearDown() override { unsetenv("CORVANE_SIMULATED"); }

    int Run(lb::LinuxProgram program, std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        return lb::RunWithLinuxServices(program, static_cast<int>(argv.size()), argv.data(), &Entry);
    }
};

TEST_F(ProgramEntry, TheUpdaterRunsOnTheRealServicesAndPutsTheSimulationBackAfterwards)
{
    EXPECT_EQ(Run(lb::LinuxProgram::Updater, {"corvane-deck-updater"}), 7);
    EXPECT_TRUE(g_Seen.linuxDrivers);
    EXPECT_TRUE(g_Seen.linuxRestart);
    EXPECT_FALSE(g_Seen.linuxAudio);
    EXPECT_EQ(dynamic_cast<lb::SysfsDriverControl*>(&platform::GetDriverControl()), nullptr);
    EXPECT_EQ(dynamic_cast<lb::LogindRestart*>(&platform::GetRestart()), nullptr);
}

TEST_F(ProgramEntry, TheControlPanelRunsOnTheRealAudioDevices)
{
    EXPECT_EQ(Run(lb::LinuxProgram::ControlPanel, {"corvane-control-deck", "Settings.cvdck"}), 7);
    EXPECT_TRUE(g_Seen.linuxAudio);
    EXPECT_FALSE(g_Seen.linuxDrivers);
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"corvane-control-deck", "Settings.cvdck"}));
    EXPECT_EQ(dynamic_cast<lb::AlsaAudioDevices*>(&platform::GetAudioDevices()), nullptr);
}

TEST_F(ProgramEntry, SimulateKeepsTheSimulationDropsTheOptionAndIsPassedOnToProgramsItStarts)
{
    EXPECT_EQ(Run(lb::LinuxProgram::ControlPanel, {"corvane-control-deck", "--simulate", "Settings.cvdck"}), 7);
    EXPECT_FALSE(g_Seen.linuxAudio);
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"corvane-control-deck", "Settings.cvdck"}));
    EXPECT_STREQ(std::getenv("CORVANE_SIMULATED"), "1");

    g_Seen = {};
    EXPECT_EQ(Run(lb::LinuxProgram::Updater, {"corvane-deck-updater"}), 7);
    EXPECT_FALSE(g_Seen.linuxDrivers);
}

TEST_F(ProgramEntry, AScenarioFileChoosesTheSimulation)
{
    setenv("CORVANE_SIM", "/nonexistent/scenario", 1);
    Run(lb::LinuxProgram::Updater, {"corvane-deck-updater"});
    unsetenv("CORVANE_SIM");
    EXPECT_FALSE(g_Seen.linuxDrivers);
    EXPECT_FALSE(g_Seen.linuxRestart);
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
