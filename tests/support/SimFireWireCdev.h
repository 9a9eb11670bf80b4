// A fake of the kernel's FireWire character devices (/dev/fw*) for tests, written from
// <linux/firewire-cdev.h> and the kernel's documented behaviour (6.1): the ioctl, read and poll ABI
// over simulated nodes on one or more controllers, so the cdev transport runs unchanged against it.
// Waits run in platform::GetClock()'s time. Thread-safe.
#pragma once
#include "platform/IOReturn.h"
#include "platform/linux/CdevNode.h"
#include "platform/linux/SysCalls.h"
#include "tests/support/SimCdevTargets.h"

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
class SimBus;
} // namespace platform::sim

namespace platform::linux_backend {

class SimFireWireCdev final : public SysCalls {
public:
    static constexpr uint32_t kLocalNodeId = 0xFFC0;
    static constexpr uint64_t kLocalGuid = 0x0011D1FFFE00A1B2;
    static constexpr int kSpeedCode = 2;   // S400: payloads up to 512 << 2 bytes
    // The kernel's default split time-out (DEFAULT_SPLIT_TIMEOUT, 2 * 8000 cycles).
    static constexpr uint64_t kSplitTimeoutUs = 2'000'000;
    // A node's ROM gives max_rec 10, block payloads of up to 2048 bytes, unless SetMaxRec says otherwise.
    static constexpr uint32_t kDefaultMaxRec = 10;
    // core-device.c, SHUTDOWN_DELAY (2 * HZ): how long a device that left the bus is kept as gone before
    // it is shut down; a unit back within it gets its old device again.
    static constexpr uint64_t kShutdownDelayUs = 2'000'000;

    // A device as sysfs shows it: its node, the "guid" attribute and the card it is on.
    struct Device {
        std::string path;
        uint64_t guid = 0;
        uint32_t card = 0;
        bool local = false;
    };

    // Controller 0 with its local node /dev/fw0.
    SimFireWireCdev();
    ~SimFireWireCdev() override;

    // Another controller with a local node of its own; returns its card index.
    uint32_t AddCard();
    // Every unit on `bus` gets a device node on `card`, by GUID. A unit unplugged is seen to leave at the
    // next call: its device is gone, then shut down after kShutdownDelayUs; plugged again later it gets a new one.
    void Attach(sim::SimBus& bus, uint32_t card = 0);
    // A node of its own on `card`; returns its path.
    std::string AddTarget(std::shared_ptr<SimCdevTarget> target, uint32_t card = 0);
    std::vector<Device> Devices();
    // The devices of nodes on the bus as the transport's unit list, each by its node id now.
    std::vector<CdevUnitNode> UnitNodes();

    // Faults and bus events.
    void SetPermissionDenied(const std::string& path, bool denied);
    // The next request is flushed by a bus reset before it goes out: it ends with RCODE_GENERATION,
    // and every open file on card 0 gets the bus-reset event after `eventDelayUs` of virtual time.
    void ResetBusOnNextRequest(uint64_t eventDelayUs = 0);
    // The next request reaches its node, then a bus reset on its card loses the response: the
    // request ends with RCODE_CANCELLED after the split time-out.
    void LoseNextResponseToReset();
    // A bus reset on `card` now, which gives the nodes named in `renumber` (path -> node id) new ids.
    void ResetBus(uint32_t card = 0, const std::map<std::string, uint32_t>& renumber = {});
    // The node at `path` leaves the bus for good: gone now, shut down after kShutdownDelayUs.
    void Remove(const std::string& path);
    // A bus reset after which the kernel finds another node's ROM where the node at `path` was: the
    // device keeps its /dev/fw* and takes the new ROM, GUID included. The node that was there should
    // have left its bus first, or it gets a new device at the next look.
    void ReplaceRom(const std::string& path, std::shared_ptr<SimCdevTarget> target);
    // FCP answers go out as INTERIM first and finally after `delayUs`.
    void SetInterim(bool interim, uint64_t delayUs);
    // The next `count` requests that reach a node are answered with `rcode`.
    void ScriptRcode(uint32_t rcode, int count);
    // The node at `path` takes block payloads of up to 2^(maxRec + 1) bytes, and its ROM says so.
    void SetMaxRec(const std::string& path, uint32_t maxRec);
    // The next block read is answered with only `bytes` of data, as a node may answer.
    void ShortenNextReadAnswer(uint32_t bytes);
    // GET_INFO fails with `error` on the next open files of `path` (0 clears it).
    void FailInfo(const std::string& path, int error);
    // A write to the FCP response registers of card `card` from `sourceNode`, `delayUs` from now.
    void SendFcpFrame(uint32_t card, uint32_t sourceNode, const std::vector<uint8_t>& frame, uint64_t delayUs = 0);

    uint32_t Generation(uint32_t card = 0) const;
    size_t OpenFiles() const;
    // Incoming requests handed to files and not yet released with SEND_RESPONSE.
    size_t UnreleasedRequests() const;
    // Requests that went out, and the largest payload among them.
    size_t RequestsSent() const;
    uint32_t LargestPayload() const;
    // Paths of the device files that were ever opened, in order (with repeats).
    std::vector<std::string> OpenedPaths() const;

    // SysCalls
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::vector<std::string> FireWireNodes() override;

private:
    struct Card {
        uint32_t generation = 1;
    };
    struct Slot {
        std::string path;
        uint32_t card = 0;
        uint64_t guid = 0;
        std::function<std::shared_ptr<SimCdevTarget>()> resolve;   // null while off the bus
        bool local = false;
        bool removed = false;
        // Off the bus since goneAtUs, with the node id it had last and the generation it left in; shut
        // down for good once the delay passed (its path may then name a new device).
        bool gone = false;
        bool shutDown = false;
        uint64_t goneAtUs = 0;
        uint32_t lastNodeId = 0;
        uint32_t goneGeneration = 0;
        bool denied = false;
        int infoError = 0;
        uint32_t maxRec = kDefaultMaxRec;
        uint32_t renumbered = 0;   // the node id a bus reset gave it; 0 while it has its first
    };
    struct Event {
        uint64_t readyAtUs = 0;
        std::vector<uint8_t> bytes;
    };
    struct Range {
        uint64_t start = 0;
        uint64_t end = 0;
        uint32_t handle = 0;
        uint64_t closure = 0;
    };
    struct File {
        size_t slot = 0;
        uint32_t version = 0;
        bool resetEvents = false;
        uint64_t resetClosure = 0;
        std::vector<Range> ranges;
        std::deque<Event> events;
    };

    void ChangeSlot(const std::string& path, const std::function<void(Slot&)>& change);
    // Brings the devices up to date with the buses and the time: units that came, left or came back.
    void SyncLocked();
    void RefreshLocked();
    Slot* LiveSlotLocked(const std::string& path);
    std::string AddSlotLocked(Slot slot);
    fw_cdev_event_bus_reset BusResetLocked(const Slot& slot, uint64_t closure) const;
    std::shared_ptr<SimCdevTarget> TargetLocked(const Slot& slot) const;
    bool OffBusLocked(const Slot& slot) const;
    bool ShutDownLocked(const File& file) const;
    File* FileLocked(int fd);
    uint32_t NodeIdLocked(const Slot& slot) const;
    void ResetLocked(uint32_t card, uint64_t delayUs);
    int GetInfoLocked(File& file, void* argument);
    int AllocateLocked(File& file, void* argument);
    int SendRequestLocked(File& file, void* argument);
    uint32_t ExecuteLocked(const std::shared_ptr<SimCdevTarget>& target, const Slot& slot,
                           const fw_cdev_send_request& request, const uint8_t* data, std::vector<uint8_t>& payload);
    void DeliverRequestLocked(uint32_t card, uint32_t sourceNode, uint64_t offset, const std::vector<uint8_t>& data,
                              uint64_t readyAtUs);
    bool ReadyLocked(int fd, uint64_t nowUs, short* revents) const;
    uint64_t NextEventLocked(int fd, uint64_t nowUs) const;

    mutable std::mutex mMutex;
    std::vector<Card> mCards;
    std::vector<std::pair<sim::SimBus*, uint32_t>> mBuses;   // bus and its card
    std::vector<Slot> mSlots;
    std::map<uint64_t, size_t> mSlotOfGuid;
    std::map<int, File> mFiles;
    int mNextFd = 100;
    uint32_t mNextHandle = 1;
    std::map<uint32_t, int> mUnreleased;   // handle -> fd
    bool mResetOnNextRequest = false;
    uint64_t mResetEventDelayUs = 0;
    bool mLoseNextResponse = false;
    bool mInterim = false;
    uint64_t mInterimDelayUs = 0;
    uint32_t mScriptedRcode = 0;
    int mScriptedCount = 0;
    bool mShortenNextRead = false;
    uint32_t mShortReadBytes = 0;
    size_t mRequests = 0;
    uint32_t mLargestPayload = 0;
    std::vector<std::string> mOpened;
};

} // namespace platform::linux_backend
