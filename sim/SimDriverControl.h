// The simulated system's audio drivers and administrator rights.
#pragma once
#include "platform/DriverControl.h"

#include <mutex>
#include <vector>

namespace platform::sim {

// The simulated drivers: every call is recorded; rights, installed drivers and failures are scripted.
class SimDriverControl final : public DriverControl {
public:
    struct Call {
        enum Kind { RequestRights, Installed, Unload, Load } kind;
        FireWireAudioDriver driver = FireWireAudioDriver::FireWireAudio;
        DriverLoadMode mode = DriverLoadMode::Plain;
        bool operator==(const Call&) const = default;
    };

    // The simulated system's own, which a simulated program installs. Never destroyed: the updater's
    // downloader lives as long as the process and may still reload drivers at its exit.
    static SimDriverControl& Default();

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

} // namespace platform::sim
