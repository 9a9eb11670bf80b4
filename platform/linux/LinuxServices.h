// Installs the real Linux services behind the platform stand-ins, for as long as the guard lives.
#pragma once
#include "platform/linux/AlsaAudioDevices.h"

#include <memory>

namespace platform::linux_backend {

enum class LinuxProgram {
    ControlPanel,   // the audio devices and sleep and wake
    Updater,        // the driver hand-over and the restart
};

class LinuxServices {
public:
    virtual ~LinuxServices() = default;
};

// Must outlive everything that uses the services (the unit manager, the downloader). The control panel
// reads its sound cards under `audioRoots` (tests give a testbed's). Ending the guard puts back a
// PipeWire graph rate still forced.
std::unique_ptr<LinuxServices> InstallLinuxServices(LinuxProgram program,
                                                    const AlsaAudioDevices::Roots& audioRoots = {});

} // namespace platform::linux_backend
