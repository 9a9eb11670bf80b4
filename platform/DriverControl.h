// Administrator rights and unloading or reloading the system's FireWire audio drivers.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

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

// The simulated drivers: every call is recorded; rights, installed drivers and failures are scripted.
class SimDriverControl final : public DriverControl {
public:
    struct Call {
        enum Kind { RequestRights, Installed, Unload, Load } kind;
        FireWireAudioDriver driver = FireWireAudioDriver::FireWireAudio;
        DriverLoadMode mode = DriverLoadMode::Plain;
        bool operator==(const Call&) const = default;
    };

    AdminRights RequestAdminRights() override;
    bool DriverInstalled(FireWireAudioDriver driver) override;
    DriverResult UnloadDriver(FireWireAudioDriver driver) override;
    DriverResult LoadDriver(FireWireAudioDriver driver, DriverLoadMode mode) override;

    void SetRightsAnswer(AdminRights answer);
    void SetInstalled(FireWireAudioDriver driver, bool installed);
    // The next unload or load of `driver` fails with `result` (Done clears the fault).
    void FailUnload(FireWireAudioDriver driver, DriverResult result);
    void FailLoad(FireWireAudioDriver driver, DriverResult result);

    bool IsLoaded(FireWireAudioDriver driver) const;
    std::vector<Call> Calls() const;
    void ClearCalls();

private:
    struct DriverState {
        bool installed = true;
        bool loaded = true;
        DriverResult unloadFault = DriverResult::Done;
        DriverResult loadFault = DriverResult::Done;
    };
    DriverState& State(FireWireAudioDriver driver);
    const DriverState& State(FireWireAudioDriver driver) const;

    mutable std::mutex mMutex;
    AdminRights mRightsAnswer = AdminRights::Granted;
    bool mRightsHeld = false;
    DriverState mDrivers[kFireWireAudioDriverCount];
    std::vector<Call> mCalls;
};

// The process's driver control: a SimDriverControl unless a backend was installed. Not owned.
DriverControl& GetDriverControl();
// Installs `control` (nullptr restores the simulation); returns the previous one (nullptr for it).
DriverControl* SetDriverControl(DriverControl* control);

class ScopedDriverControl {
public:
    explicit ScopedDriverControl(DriverControl& control) : mPrevious(SetDriverControl(&control)) {}
    ~ScopedDriverControl() { SetDriverControl(mPrevious); }
    ScopedDriverControl(const ScopedDriverControl&) = delete;
    ScopedDriverControl& operator=(const ScopedDriverControl&) = delete;

private:
    DriverControl* mPrevious;
};

} // namespace platform
