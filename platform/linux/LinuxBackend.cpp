/*
 * Checks once whether the FireWire bus folder exists, builds the registry, transport and device
 * list on that answer, and starts the registry only when it does.
 */
#include "platform/linux/LinuxBackend.h"

#include <sys/stat.h>

namespace platform::linux_backend {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// Members initialize in declaration order, so mHasFireWire is set before mDevices reads it. The
// transport's lambda holds `this` and queries mRegistry whenever it is called.
LinuxBackend::LinuxBackend(Log log, const std::string& fireWireBusFolder)
    : mHasFireWire(IsFolder(fireWireBusFolder)),
      mRegistry(RealSysCalls(), log),
      mTransport(RealSysCalls(), [this] { return mRegistry.UnitNodes(); }, log),
      mDevices(RealSysCalls(), mHasFireWire ? CdevFireWireDevices::Lister(UdevFireWireNodes) : nullptr, log)
{
    if (!mHasFireWire) {
        if (log)
            log("LinuxBackend::LinuxBackend() : no " + fireWireBusFolder +
                ": the kernel's FireWire stack is not loaded, so no unit can be found\n");
    } else {
        mRegistry.Start(true);
    }
}

} // namespace platform::linux_backend
