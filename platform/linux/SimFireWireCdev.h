// A fake of the kernel's FireWire character devices for tests: it implements the ioctl, read and
// poll ABI of /dev/fw* over simulated units, so the cdev transport runs unchanged against them.
// Waits run in platform::GetClock()'s time. Thread-safe.
#pragma once
#include "platform/FireWireDevice.h"
#include "platform/IOReturn.h"
#include "platform/linux/SysCalls.h"

#include <linux/firewire-cdev.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::sim {
class SimBootLoader;
class SimBus;
class SimUnit;
} // namespace platform::sim

namespace platform::linux_backend {

// What a node on the fake bus does with requests; results are IOReturn codes, which the fake turns
// into the kernel's response codes.
class SimCdevTarget {
public:
    virtual ~SimCdevTarget() = default;
    virtual uint32_t NodeId() const = 0;
    virtual uint64_t Guid() const = 0;
    // Quadlets as bus bytes (4 of them); blocks likewise.
    virtual IOReturn Read(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length) = 0;
    virtual IOReturn Write(uint32_t tcode, uint64_t offset, const uint8_t* data, uint32_t length) = 0;
    // An FCP command; the answer is what the node writes back to the sender's response register.
    virtual IOReturn Command(const uint8_t* command, uint32_t length, std::vector<uint8_t>& answer) = 0;
};

// Targets over the simulated pieces.
std::shared_ptr<SimCdevTarget> MakeUnitTarget(std::shared_ptr<sim::SimUnit> unit);
std::shared_ptr<SimCdevTarget> MakeBootLoaderTarget(std::shared_ptr<sim::SimBootLoader> loader, uint32_t nodeId);

class SimFireWireCdev final : public SysCalls {
public:
    static constexpr uint32_t kLocalNodeId = 0xFFC0;
    static constexpr uint64_t kLocalGuid = 0x0011D1FFFE00A1B2;
    static constexpr int kSpeedCode = 2;   // S400

    SimFireWireCdev();
    ~SimFireWireCdev() override;

    // Every unit on `bus` gets a device node (by GUID, kept across unplugging) while it is plugged.
    void Attach(sim::SimBus& bus);
    // A node of its own; returns its path.
    std::string AddTarget(std::shared_ptr<SimCdevTarget> target);

    // Faults and bus events.
    void SetPermissionDenied(const std::string& path, bool denied);
    // The next request meets a bus reset: it is refused as sent in an old generation, and every
    // open file gets the bus-reset event, after `eventDelayUs` of virtual time.
    void ResetBusOnNextRequest(uint64_t eventDelayUs = 0);
    // A bus reset now; every open file gets its event.
    void ResetBus();
    // The node at `path` leaves the bus: its files hang up and calls fail with ENODEV.
    void Remove(const std::string& path);
    // FCP answers go out as INTERIM first and finally after `delayUs`.
    void SetInterim(bool interim, uint64_t delayUs);
    // The next `count` requests (of any kind) are answered with `rcode`.
    void ScriptRcode(uint32_t rcode, int count);
    // GET_INFO fails with `error` on the next open files of `path` (0 clears it).
    void FailInfo(const std::string& path, int error);

    uint32_t Generation() const;
    size_t OpenFiles() const;
    // Incoming requests handed to files and not yet released with SEND_RESPONSE.
    size_t UnreleasedRequests() const;
    // Requests sent, by tcode.
    size_t RequestsSent() const;

    // SysCalls
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::vector<std::string> FireWireNodes() override;

private:
    struct Slot {
        std::string path;
        std::function<std::shared_ptr<SimCdevTarget>()> resolve;   // null while off the bus
        bool local = false;
        bool removed = false;
        bool denied = false;
        int infoError = 0;
    };
    struct Event {
        uint64_t readyAtUs = 0;
        std::vector<uint8_t> bytes;
    };
    struct File {
        size_t slot = 0;
        bool resetEvents = false;
        bool fcp = false;
        uint64_t resetClosure = 0;
        std::deque<Event> events;
    };

    void ChangeSlot(const std::string& path, const std::function<void(Slot&)>& change);
    void RefreshLocked();
    fw_cdev_event_bus_reset BusResetLocked(const Slot& slot, uint64_t closure) const;
    std::shared_ptr<SimCdevTarget> TargetLocked(const Slot& slot) const;
    bool GoneLocked(const File& file) const;
    // 0 and the file, or the errno of a call on it: EBADF unknown, ENODEV its node left.
    int LiveFileLocked(int fd, File** file);
    uint32_t NodeIdLocked(const Slot& slot) const;
    void ResetLocked(uint64_t delayUs);
    int GetInfoLocked(File& file, void* argument);
    int SendRequestLocked(File& file, void* argument);
    void SendFcpAnswerLocked(uint32_t sourceNode, const std::vector<uint8_t>& answer, uint64_t readyAtUs);
    bool ReadyLocked(int fd, uint64_t nowUs, short* revents) const;

    mutable std::mutex mMutex;
    sim::SimBus* mBus = nullptr;
    std::vector<Slot> mSlots;
    std::map<uint64_t, size_t> mSlotOfGuid;
    std::map<int, File> mFiles;
    int mNextFd = 100;
    uint32_t mGeneration = 1;
    uint32_t mNextHandle = 1;
    std::map<uint32_t, int> mUnreleased;   // handle -> fd
    bool mResetOnNextRequest = false;
    uint64_t mResetEventDelayUs = 0;
    bool mInterim = false;
    uint64_t mInterimDelayUs = 0;
    uint32_t mScriptedRcode = 0;
    int mScriptedCount = 0;
    size_t mRequests = 0;
};

} // namespace platform::linux_backend
