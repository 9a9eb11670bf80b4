#include "platform/linux/LinuxServices.h"
#include "platform/linux/LinuxMain.h"

#include "platform/AudioDevices.h"
#include "platform/DriverControl.h"
#include "platform/Power.h"
#include "platform/Restart.h"
#include "platform/linux/AlsaAudioDevices.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/LogindPower.h"
#include "platform/linux/LogindRestart.h"
#include "platform/linux/PipeWireRate.h"
#include "platform/linux/SysfsDriverControl.h"
#include "platform/linux/SystemBus.h"

#include <cstdlib>
#include <cstring>
#include <gio/gio.h>
#include <vector>

namespace platform::linux_backend {

namespace {

constexpr const char* kSimulateOption = "--simulate";
constexpr const char* kScenarioVariable = "CORVANE_SIM";
// Set for the programs a simulated program starts (the control panel starts the updater with no arguments).
constexpr const char* kSimulatedVariable = "CORVANE_SIMULATED";

class ControlPanelServices final : public LinuxServices {
public:
    explicit ControlPanelServices(GDBusConnection* bus)
        : mAudio(AlsaAudioDevices::Roots{}, mPipeWire), mPower(bus)
    {
        mPreviousAudio = SetAudioDevices(&mAudio);
        mPreviousPower = SetPowerNotifications(&mPower);
    }
    ~ControlPanelServices() override
    {
        SetPowerNotifications(mPreviousPower);
        SetAudioDevices(mPreviousAudio);
    }

private:
    PipeWireSettings mPipeWire;
    AlsaAudioDevices mAudio;
    LogindPower mPower;
    AudioDevices* mPreviousAudio = nullptr;
    PowerNotifications* mPreviousPower = nullptr;
};

class UpdaterServices final : public LinuxServices {
public:
    explicit UpdaterServices(GDBusConnection* bus)
        : mDrivers(SysfsDriverControl::InstalledPaths(), mRunner), mRestart(bus)
    {
        mPreviousDrivers = SetDriverControl(&mDrivers);
        mPreviousRestart = SetRestart(&mRestart);
    }
    ~UpdaterServices() override
    {
        SetRestart(mPreviousRestart);
        SetDriverControl(mPreviousDrivers);
    }

private:
    SpawnRunner mRunner;
    SysfsDriverControl mDrivers;
    LogindRestart mRestart;
    DriverControl* mPreviousDrivers = nullptr;
    Restart* mPreviousRestart = nullptr;
};

} // namespace

bool SimulatedWorldChosen(int argc, const char* const* argv)
{
    for (const char* variable : {kScenarioVariable, kSimulatedVariable}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], kSimulateOption) == 0)
            return true;
    }
    return false;
}

std::unique_ptr<LinuxServices> InstallLinuxServices(LinuxProgram program)
{
    GDBusConnection* bus = ConnectBus(std::string());
    std::unique_ptr<LinuxServices> services;
    if (program == LinuxProgram::ControlPanel)
        services = std::make_unique<ControlPanelServices>(bus);
    else
        services = std::make_unique<UpdaterServices>(bus);
    if (bus)
        g_object_unref(bus);
    return services;
}

int RunWithLinuxServices(LinuxProgram program, int argc, char** argv, int (*entry)(int& argc, char** argv))
{
    std::unique_ptr<LinuxServices> services;
    if (!SimulatedWorldChosen(argc, argv))
        services = InstallLinuxServices(program);
    else
        setenv(kSimulatedVariable, "1", 1);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || std::strcmp(argv[i], kSimulateOption) != 0)
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return entry(count, args.data());
}

} // namespace platform::linux_backend
