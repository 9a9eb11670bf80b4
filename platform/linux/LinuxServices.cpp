/*
 * Builds one program's services as a single guard object around a shared bus connection. In both
 * guard classes the services are declared before the Scoped members that refer to them; as members
 * are destroyed in reverse order, those Scoped members end while their services still exist.
 */
#include "platform/linux/LinuxServices.h"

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

#include <gio/gio.h>

namespace platform::linux_backend {

namespace {

class ControlPanelServices final : public LinuxServices {
public:
    ControlPanelServices(GDBusConnection* bus, const AlsaAudioDevices::Roots& audioRoots)
        : mAudio(audioRoots, mPipeWire), mPower(bus)
    {
    }

private:
    // Stands before mAudio, whose constructor is given a reference to it.
    PipeWireSettings mPipeWire;
    AlsaAudioDevices mAudio;
    LogindPower mPower;
    ScopedAudioDevices mInstalledAudio{mAudio};
    ScopedPowerNotifications mInstalledPower{mPower};
};

class UpdaterServices final : public LinuxServices {
public:
    explicit UpdaterServices(GDBusConnection* bus)
        : mDrivers(SysfsDriverControl::InstalledPaths(), mRunner), mRestart(bus)
    {
    }

private:
    // Must precede mDrivers, which is constructed with it.
    SpawnRunner mRunner;
    SysfsDriverControl mDrivers;
    LogindRestart mRestart;
    ScopedDriverControl mInstalledDrivers{mDrivers};
    ScopedRestart mInstalledRestart{mRestart};
};

} // namespace

std::unique_ptr<LinuxServices> InstallLinuxServices(LinuxProgram program, const AlsaAudioDevices::Roots& audioRoots)
{
    GDBusConnection* bus = ConnectBus(std::string());
    std::unique_ptr<LinuxServices> services;
    // `bus` may be null here; LogindPower accepts that and its Register then returns kNoBus.
    if (program == LinuxProgram::ControlPanel)
        services = std::make_unique<ControlPanelServices>(bus, audioRoots);
    else
        services = std::make_unique<UpdaterServices>(bus);
    // Drops only this function's reference; LogindPower took its own in its constructor.
    if (bus)
        g_object_unref(bus);
    return services;
}

} // namespace platform::linux_backend
