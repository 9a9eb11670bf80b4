// One open FireWire character device (/dev/fw*): the node's bus state, asynchronous transactions
// with their responses, and AV/C commands through the FCP registers. Thread-safe: one transaction
// at a time.
#pragma once
#include "platform/IOReturn.h"
#include "platform/linux/CdevEvents.h"
#include "platform/linux/SysCalls.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::linux_backend {

// How a transaction treats a bus reset. Following, it is made in the generation current when it is
// sent and sent again in the new one after a reset; failing, it fails with kIOReturnBusGeneration
// once the bus is no longer in `generation`.
//
// A request the reset kept from going out (RCODE_GENERATION) never reached the node, so any request
// may be sent again. One the node may have received, whose response the reset lost (RCODE_CANCELLED
// after the split time-out, with the generation moved on), is sent again only when a second arrival
// changes nothing: reads, register writes and FCP commands. A write with `sideEffects` (a block to
// the boot loader's mailbox, which takes each record once) is not; it ends in kIOReturnTimeout, as
// nobody can tell whether it arrived.
struct ResetRule {
    bool failOnReset = false;
    uint32_t generation = 0;
    bool sideEffects = false;
};

// A unit's device as discovery knows it: the node, the GUID sysfs gives for it, and the node id it
// had when discovery found it (0 when unknown); bus resets renumber nodes, so only the GUID names it.
struct CdevUnitNode {
    std::string devnode;
    uint64_t guid = 0;
    uint32_t nodeId = 0;
};

class CdevNode {
public:
    // The kernel ends a transaction within its split time-out (2 s unless the bus manager sets
    // another, 3 s at most); this only guards against a lost event.
    static constexpr uint64_t kTransactionTimeoutUs = 4'000'000;
    // A unit answers an AV/C command, at least with INTERIM, within this time...
    static constexpr uint64_t kAVCResponseTimeoutUs = 1'000'000;
    // ...and after an INTERIM answer gives the final one within this time.
    static constexpr uint64_t kAVCFinalTimeoutUs = 10'000'000;
    // A transaction that meets bus resets is sent again at most this often.
    static constexpr int kResendsAfterReset = 2;
    static constexpr uint32_t kDefaultMaxPayload = 512;

    // Opens `path` and reads its bus state. kIOReturnNotPermitted when the user may not open it,
    // kIOReturnDeviceRemoved when it is gone.
    static IOReturn Open(SysCalls& calls, const std::string& path, std::unique_ptr<CdevNode>& node);
    ~CdevNode();
    CdevNode(const CdevNode&) = delete;
    CdevNode& operator=(const CdevNode&) = delete;

    const std::string& Path() const { return mPath; }
    // The node and bus generation as of the last bus reset seen (pending events are read first).
    uint32_t NodeId();
    uint32_t Generation();
    // The host's own controller rather than a device on the bus.
    bool IsLocal();
    // The index of the controller the device is on; node ids are numbered per controller.
    uint32_t Card() const { return mCard; }
    // From the configuration ROM's bus information block; 0 when the ROM is too short.
    uint64_t Guid() const { return mGuid; }
    // The largest payload of one block transfer to this node.
    uint32_t MaxPayload() const { return mMaxPayload; }

    // One asynchronous request. `data` holds `length` bytes: the payload of a write, the buffer of a
    // read. Bytes are in bus order.
    IOReturn Transaction(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length, const ResetRule& rule);
    // Block reads and writes of any length, split into payloads the node accepts.
    IOReturn ReadBlock(uint64_t offset, uint8_t* data, uint32_t length, const ResetRule& rule);
    IOReturn WriteBlock(uint64_t offset, const uint8_t* data, uint32_t length, const ResetRule& rule);
    // Writes `command` to the node's FCP command register and waits for its answer, skipping INTERIM
    // ones. *responseLength: the buffer's size in, the stored length out (a longer answer is cut).
    IOReturn ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength);

private:
    CdevNode(SysCalls& calls, int fd, std::string path);

    struct Pending {
        uint64_t closure = 0;
        bool done = false;
        uint32_t rcode = 0;
        uint8_t* data = nullptr;
        uint32_t capacity = 0;
    };

    IOReturn ReadInfo();
    IOReturn AllocateFcpRange();
    // Waits until `deadlineUs` for one event and handles it; kIOReturnTimeout when none came.
    IOReturn HandleNextEvent(uint64_t deadlineUs);
    // Handles the events that are already waiting.
    IOReturn Drain();
    IOReturn ReadEvent();
    void Handle(const CdevEvent& event);
    void Release(uint32_t handle);
    IOReturn Blocks(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length, const ResetRule& rule);
    // kIOReturnSuccess once the kernel answered, with its response code in *rcode.
    IOReturn SendOnce(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length, uint32_t generation,
                      uint32_t* rcode);
    // Whether the bus is in a newer generation than `sentIn`, asking the kernel when no reset event came.
    IOReturn GenerationMoved(uint32_t sentIn, bool* moved);

    SysCalls& mCalls;
    int mFd = -1;
    const std::string mPath;
    std::recursive_mutex mMutex;
    uint32_t mNodeId = 0;
    uint32_t mLocalNodeId = 0;
    uint32_t mGeneration = 0;
    uint32_t mCard = 0;
    uint64_t mGuid = 0;
    uint32_t mMaxPayload = kDefaultMaxPayload;
    uint64_t mNextClosure = 1;
    Pending* mPending = nullptr;   // the request waiting for its response; not owned
    bool mGone = false;
    bool mFcpAllocated = false;
    std::deque<std::vector<uint8_t>> mFcpFrames;   // answers from our node not yet claimed
    std::vector<uint64_t> mEventBuffer;
};

} // namespace platform::linux_backend
