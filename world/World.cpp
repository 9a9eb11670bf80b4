#include "world/World.h"

#include "platform/AudioDevices.h"
#include "platform/DeviceRegistry.h"
#include "platform/DriverControl.h"
#include "platform/FireWireAudio.h"
#include "platform/FireWireDevice.h"
#include "platform/FirmwareImages.h"
#include "platform/Paths.h"
#include "platform/Power.h"
#include "platform/Restart.h"
#include "platform/SimulatedWorld.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxServices.h"
#include "sim/SimDriverControl.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimPowerNotifications.h"
#include "sim/SimRestart.h"
#include "sim/SimWorld.h"

#include <filesystem>

namespace world {

namespace {

// Installs `service` unless the process has one already, and takes it away again at the end if it is
// still the installed one.
template <class Service>
class Fill {
public:
    using Setter = Service* (*)(Service*);
    Fill(Setter set, Service& service) : mSet(set), mService(&service)
    {
        if (Service* before = mSet(mService)) {
            mSet(before);
            mService = nullptr;
        }
    }
    ~Fill()
    {
        if (!mService)
            return;
        if (Service* now = mSet(nullptr); now != mService)
            mSet(now);
    }
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

private:
    Setter mSet;
    Service* mService;   // not owned; null when another was there first
};

// The process's simulated world (made from the environment at the first start, so a later start in the
// same process finds the same units) and the simulated system around it. A harness that installed a
// service of its own before the program started keeps it.
class SimulatedWorld final : public InstalledWorld {
public:
    explicit SimulatedWorld(std::string chosenBy) : InstalledWorld(std::move(chosenBy)) {}

private:
    platform::sim::SimWorld& mWorld = platform::sim::SimWorld::Default();
    platform::sim::SimPowerNotifications mPower;
    platform::sim::SimRestart mRestart;
    platform::sim::SimFirmwareImages mImages;
    Fill<platform::DeviceRegistry> mRegistryFill{platform::SetDeviceRegistry, mWorld.Registry()};
    Fill<platform::FireWireAudio> mBusFill{platform::SetFireWireAudio, mWorld.Bus()};
    Fill<platform::AudioDevices> mAudioFill{platform::SetAudioDevices, mWorld.Audio()};
    Fill<platform::FireWireDevices> mDevicesFill{platform::SetFireWireDevices, mWorld.Devices()};
    Fill<platform::DriverControl> mDriversFill{platform::SetDriverControl, platform::sim::SimDriverControl::Default()};
    Fill<platform::PowerNotifications> mPowerFill{platform::SetPowerNotifications, mPower};
    Fill<platform::Restart> mRestartFill{platform::SetRestart, mRestart};
    Fill<platform::FirmwareImages> mImagesFill{platform::SetFirmwareImages, mImages};
};

// Each program gets the services it uses; the discovery and transport first, then the services over them.
class LinuxWorld final : public InstalledWorld {
public:
    LinuxWorld(Program program, Log log, const std::string& programFolder)
        : InstalledWorld({}),
          mImages(LinuxFirmwareFolder(programFolder)),
          mBackend(std::move(log)),
          mServices(platform::linux_backend::InstallLinuxServices(
              program == Program::ControlPanel ? platform::linux_backend::LinuxProgram::ControlPanel
                                               : platform::linux_backend::LinuxProgram::Updater))
    {
    }
private:
    // Always its own: a source a harness left installed could hand the simulated unit's images on.
    platform::FolderFirmwareImages mImages;
    platform::ScopedFirmwareImages mUseImages{mImages};
    platform::linux_backend::LinuxBackend mBackend;
    std::unique_ptr<platform::linux_backend::LinuxServices> mServices;   // goes first, as it came last
};

} // namespace

std::unique_ptr<InstalledWorld> InstallWorld(Program program, bool simulateSwitch, Log log,
                                             const std::string& programFolder)
{
    if (std::string chosenBy = platform::SimulationChosenBy(simulateSwitch); !chosenBy.empty())
        return std::make_unique<SimulatedWorld>(std::move(chosenBy));
    return std::make_unique<LinuxWorld>(program, std::move(log), programFolder);
}

std::string InstalledWorld::WindowTitle(const std::string& title) const
{
    return Simulated() ? title + kSimulatedTitleSuffix : title;
}

std::string InstalledWorld::StartLine(const std::string& program) const
{
    if (!Simulated())
        return {};
    return program + ": running on the simulated unit (chosen by " + mChosenBy + "); no real unit is touched";
}

std::string ExecutableFolder()
{
    return platform::ExecutableDir();
}

std::string LinuxFirmwareFolder(const std::string& programFolder)
{
    if (programFolder.empty())
        return {};
    return (std::filesystem::path(programFolder) / "../share/corvane-control-deck/firmware").lexically_normal();
}

} // namespace world
