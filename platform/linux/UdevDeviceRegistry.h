// Unit discovery over udev: the "firewire" subsystem's devices of the maker's vendor id whose GUID
// passes the family's test are published as the registry shows a unit (device entry with GUID and
// node id, audio engine), and withdrawn when udev reports them removed. The ALSA card under each
// unit is recorded for the audio driver link.
//
// A unit is known by its GUID and its /dev/fw*, which the kernel keeps across bus resets. Its node
// id changes at every reset, with no uevent, and names it only together with its controller: the
// node id published is where the unit was found, and the transport opens a unit by its GUID
// (UnitNodes), checking the GUID of what it opens.
#pragma once
#include "platform/DeviceRegistry.h"
#include "platform/linux/CdevNode.h"
#include "platform/linux/SysCalls.h"
#include "platform/RegistryStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct udev;
struct udev_device;
struct udev_monitor;

namespace platform::linux_backend {

class UdevDeviceRegistry final : public DeviceRegistry {
public:
    // `calls` opens the device nodes to learn each unit's node id; `log` receives lines ending in a newline.
    UdevDeviceRegistry(SysCalls& calls, std::function<void(const std::string&)> log = {});
    ~UdevDeviceRegistry() override;
    UdevDeviceRegistry(const UdevDeviceRegistry&) = delete;
    UdevDeviceRegistry& operator=(const UdevDeviceRegistry&) = delete;

    // Starts monitoring and publishes the units present. With `watch`, a thread of its own handles
    // later uevents; without, ProcessEvents does (tests). False when udev cannot be used.
    bool Start(bool watch = true);
    // Handles the uevents that arrive within `timeoutMs`, returning after the first batch; returns
    // how many were handled.
    int ProcessEvents(int timeoutMs);

    // The ALSA card ("card1") whose sysfs parent is the unit with `guid`; empty when none is known.
    std::string AlsaCard(uint64_t guid) const;
    size_t UnitCount() const;
    // The units' devices with their GUIDs and the node ids they were found at, for the transport. Thread-safe.
    std::vector<CdevUnitNode> UnitNodes() const;

    // DeviceRegistry
    std::unique_ptr<MatchingNotification> AddMatchingNotification(const RegistryMatch& match,
                                                                  MatchingCallback callback) override;
    std::unique_ptr<InterestNotification> AddInterestNotification(RegistryEntry entry,
                                                                  InterestCallback callback) override;
    RegistryEntry GetParent(RegistryEntry entry) override;
    bool GetNumberProperty(RegistryEntry entry, std::string_view key, int64_t* value) override;
    std::string AccessProblem() const override;

private:
    struct Unit {
        uint64_t guid = 0;
        std::string devnode;
        uint32_t nodeId = 0;   // as published
        RegistryEntry device = kNoRegistryEntry;
        std::string card;
    };

    void Added(udev_device* device);
    void Removed(udev_device* device);
    void CardAdded(udev_device* card);
    void Handle(udev_device* device);
    std::string FindCard(udev_device* unit);
    void Log(const std::string& line);
    void Watch();

    SysCalls& mCalls;
    std::function<void(const std::string&)> mLog;
    RegistryStore mStore;   // the entries as discovery reads them
    RegistryEntry mController = kNoRegistryEntry;
    udev* mUdev = nullptr;
    udev_monitor* mMonitor = nullptr;
    mutable std::mutex mMutex;
    std::map<std::string, Unit> mUnits;            // by sysfs path
    std::map<std::string, std::string> mDenied;    // sysfs path -> device node the user may not open
    int mWakeFd = -1;
    std::thread mThread;
};

} // namespace platform::linux_backend
