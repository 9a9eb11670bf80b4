// Administrator rights and unloading or reloading the system's FireWire audio drivers.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstddef>

namespace platform {

// The drivers that own a unit while they are loaded. A fixed set: no name or path comes from input.
enum class FireWireAudioDriver { MLanAudio, FireWireAudio };
constexpr size_t kFireWireAudioDriverCount = 2;

// How a driver is loaded: plainly, or with its matching started at once.
enum class DriverLoadMode { Plain, StartMatching };

// Unavailable: the system offers no way to ask (the tool that asks is not installed).
enum class AdminRights { Granted, Refused, Unavailable };

// The real outcome of unloading or loading one driver.
enum class DriverResult {
    Done,
    NotLoaded,   // unloading found the driver not loaded: nothing was changed
    NoRights,    // the rights are not (or no longer) held
    Failed,      // the tool ran and failed
    NotStarted,  // the tool could not be started
};

// The driver's name for log lines.
const char* DriverName(FireWireAudioDriver driver);
const char* DriverResultName(DriverResult result);

class DriverControl {
public:
    virtual ~DriverControl() = default;

    // Asks the user for administrator rights; may show the system's password dialog and block.
    virtual AdminRights RequestAdminRights() = 0;
    // Whether the driver is installed at all (a missing one is skipped silently).
    virtual bool DriverInstalled(FireWireAudioDriver driver) = 0;
    virtual DriverResult UnloadDriver(FireWireAudioDriver driver) = 0;
    virtual DriverResult LoadDriver(FireWireAudioDriver driver, DriverLoadMode mode) = 0;
};

// The process's driver control; asking before one is installed stops the program (platform/ServiceSlot.h).
// Not owned.
DriverControl& GetDriverControl();
// Installs `control` (nullptr: none); returns the previous one or nullptr.
DriverControl* SetDriverControl(DriverControl* control);

using ScopedDriverControl = ScopedService<DriverControl, SetDriverControl>;

} // namespace platform
