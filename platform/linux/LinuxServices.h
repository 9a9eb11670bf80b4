// Installs the real Linux services behind the platform stand-ins, for as long as the guard lives.
#pragma once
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

// Must outlive everything that uses the services (the unit manager, the downloader).
std::unique_ptr<LinuxServices> InstallLinuxServices(LinuxProgram program);

} // namespace platform::linux_backend
