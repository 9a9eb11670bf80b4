/*
 * Runs register transactions and AV/C commands over one open FireWire character device. Requests
 * go out by ioctl, and their results come back as events on the same file, which ReadEvent reads
 * and Handle sorts: bus resets update the node ids and generation, responses complete the request
 * in mPending, and FCP frames join a queue. There is no reader thread, so events are handled only
 * while a caller waits or drains. mMutex keeps callers apart, and Transaction decides what may be
 * sent again after a bus reset.
 */
#include "platform/linux/CdevNode.h"

#include "platform/Clock.h"
#include "protocol/AvcFrame.h"

#include <fcntl.h>
#include <linux/firewire-cdev.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::linux_backend {

namespace {

using UnitRegisters::kAVCInterim;
using UnitRegisters::kFcpCommandAddress;
using UnitRegisters::kFcpRegisterSize;
using UnitRegisters::kFcpResponseAddress;

// Room for the largest event: a header and a payload of the kernel's largest transfer.
constexpr size_t kEventBufferBytes = 64 + 4096;
// Sizes the ROM buffer: 256 quadlets are 1024 bytes.
constexpr uint32_t kRomQuadlets = 256;
// These three are quadlet indexes into the ROM, not byte offsets.
constexpr uint32_t kRomGuidHi = 3;
constexpr uint32_t kRomGuidLo = 4;
constexpr uint32_t kRomBusOptions = 2;
constexpr uint32_t kKernelMaxPayload = 4096;
// Answers of our node that nobody waits for are dropped beyond this many.
constexpr size_t kMaxQueuedFcpFrames = 16;

// The kernel's structures carry pointers as 64-bit integers, whatever the pointer size of the
// process.
uint64_t UserPointer(const void* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

uint64_t Now()
{
    return platform::GetClock().NowUs();
}

// Turns a deadline into a poll timeout, rounding up: 1500 us left gives 2 ms, and 1 us gives 1 ms.
// The result is 0 only once the deadline has passed, which HandleNextEvent relies on to detect a
// timeout. The cap keeps the int from turning negative, which poll would take as waiting forever.
int PollTimeoutMs(uint64_t deadlineUs)
{
    const uint64_t now = Now();
    if (now >= deadlineUs)
        return 0;
    const uint64_t ms = (deadlineUs - now + 999) / 1000;
    return static_cast<int>(std::min<uint64_t>(ms, INT_MAX));
}

bool IsRead(uint32_t tcode)
{
    return tcode == TCODE_READ_QUADLET_REQUEST || tcode == TCODE_READ_BLOCK_REQUEST;
}

} // namespace

// The buffer is made of 64-bit words, 4160 / 8 = 520 of them, so that events read into it are
// aligned for their 64-bit fields.
CdevNode::CdevNode(SysCalls& calls, int fd, std::string path)
    : mCalls(calls), mFd(fd), mPath(std::move(path)), mEventBuffer(kEventBufferBytes / sizeof(uint64_t))
{
}

CdevNode::~CdevNode()
{
    // Closing the file also gives back the FCP range and any pending request.
    if (mFd >= 0)
        mCalls.Close(mFd);
}

IOReturn CdevNode::Open(SysCalls& calls, const std::string& path, std::unique_ptr<CdevNode>& node)
{
    const int fd = calls.Open(path.c_str(), O_RDWR);
    if (fd < 0)
        return IOReturnFromErrno(errno);
    // From here the object owns the descriptor, so a failing ReadInfo closes it through the
    // destructor.
    std::unique_ptr<CdevNode> opened(new CdevNode(calls, fd, path));
    if (const IOReturn result = opened->ReadInfo(); result != kIOReturnSuccess)
        return result;
    node = std::move(opened);
    return kIOReturnSuccess;
}

// Runs at opening and again from GenerationMoved, so it must leave the object consistent each
// time: ids, generation, card, GUID and payload limit are all taken afresh.
IOReturn CdevNode::ReadInfo()
{
    std::vector<uint32_t> rom(kRomQuadlets, 0);
    fw_cdev_event_bus_reset reset{};
    fw_cdev_get_info info{};
    info.version = kCdevAbiVersion;
    info.rom_length = static_cast<uint32_t>(rom.size() * sizeof(uint32_t));
    info.rom = UserPointer(rom.data());
    info.bus_reset = UserPointer(&reset);
    if (mCalls.Ioctl(mFd, FW_CDEV_IOC_GET_INFO, &info) < 0)
        return IOReturnFromErrno(errno);
    mNodeId = reset.node_id;
    mLocalNodeId = reset.local_node_id;
    mGeneration = reset.generation;
    // The reported length can exceed the buffer, hence the minimum with kRomQuadlets.
    mCard = info.card;
    // The kernel keeps the ROM in host order; rom_length now says how long it really is.
    const uint32_t quadlets = std::min<uint32_t>(info.rom_length / sizeof(uint32_t), kRomQuadlets);
    // A ROM too short to hold both GUID quadlets leaves mGuid as it was.
    if (quadlets > kRomGuidLo)
        mGuid = (static_cast<uint64_t>(rom[kRomGuidHi]) << 32) | rom[kRomGuidLo];
    // Each speed step doubles the payload, so speed code 2 allows four times the default. A failed
    // query or a code outside 0 to 5 keeps the default.
    uint32_t payload = kDefaultMaxPayload;
    if (const int speed = mCalls.Ioctl(mFd, FW_CDEV_IOC_GET_SPEED, nullptr); speed >= 0 && speed < 6)
        payload = kDefaultMaxPayload << speed;
    if (quadlets > kRomBusOptions) {
        // max_rec: the node takes payloads of up to 2^(max_rec + 1) bytes.
        const uint32_t maxRec = (rom[kRomBusOptions] >> 12) & 0xF;
        // For example, max_rec 8 limits payloads to 2^9 = 512 bytes. The values 0 and 12 to 15 set
        // no limit here.
        if (maxRec > 0 && maxRec < 12)
            payload = std::min(payload, 1u << (maxRec + 1));
    }
    mMaxPayload = std::min(payload, kKernelMaxPayload);
    return kIOReturnSuccess;
}

uint32_t CdevNode::NodeId()
{
    std::lock_guard lock(mMutex);
    // Resets still queued in the file are applied first, or the id could be one from before a
    // renumbering. The result is ignored: once the device is gone, the last known id is returned.
    Drain();
    return mNodeId;
}

uint32_t CdevNode::Generation()
{
    std::lock_guard lock(mMutex);
    Drain();
    return mGeneration;
}

bool CdevNode::IsLocal()
{
    std::lock_guard lock(mMutex);
    Drain();
    return mNodeId == mLocalNodeId;
}

void CdevNode::Release(uint32_t handle)
{
    // The kernel answered the write itself; it only waits for us to let go of the request.
    fw_cdev_send_response response{};
    response.rcode = RCODE_COMPLETE;
    response.handle = handle;
    mCalls.Ioctl(mFd, FW_CDEV_IOC_SEND_RESPONSE, &response);
}

// Called with mMutex held, from ReadEvent. The event's payload lies in mEventBuffer and is
// overwritten by the next read, so whatever must last is copied here.
void CdevNode::Handle(const CdevEvent& event)
{
    switch (event.kind) {
    case CdevEventKind::BusReset:
        mNodeId = event.nodeId;
        mLocalNodeId = event.localNodeId;
        mGeneration = event.generation;
        break;
    case CdevEventKind::Response:
        // A late response to a request that was given up carries an older closure, or finds no
        // request pending, and is ignored.
        if (mPending && event.closure == mPending->closure) {
            // The copy is cut to the caller's capacity, so a longer response cannot write past the
            // buffer.
            const uint32_t stored = std::min(event.length, mPending->capacity);
            if (mPending->data && stored)
                std::memcpy(mPending->data, event.data, stored);
            mPending->rcode = event.rcode;
            // A read answered with fewer bytes than asked for leaves the rest unfilled.
            if (event.rcode == RCODE_COMPLETE && mPending->data && event.length < mPending->capacity)
                mPending->rcode = RCODE_DATA_ERROR;
            // Ends the wait in SendOnce, whatever the response code was.
            mPending->done = true;
        }
        break;
    case CdevEventKind::Request: {
        // Comes before the filtering, because requests that are ignored below have to be released
        // as well.
        Release(event.handle);
        // The whole frame has to lie inside the response register; one that starts there but runs
        // past its end is ignored.
        const bool toFcpResponse =
            event.offset >= kFcpResponseAddress && event.offset + event.length <= kFcpResponseAddress + kFcpRegisterSize;
        const bool write = event.tcode == TCODE_WRITE_BLOCK_REQUEST || event.tcode == TCODE_WRITE_QUADLET_REQUEST;
        // Every client of the range hears the answers of every node on every controller; ours come
        // from our node on our controller.
        const bool ours = !event.hasSource || (event.card == mCard && SameNode(event.sourceNodeId, mNodeId));
        if (toFcpResponse && write && event.length > 0 && ours) {
            // The oldest frame gives way, so the newest answer, the one a waiting command most
            // likely needs, is kept.
            if (mFcpFrames.size() == kMaxQueuedFcpFrames)
                mFcpFrames.pop_front();
            mFcpFrames.emplace_back(event.data, event.data + event.length);
        }
        break;
    }
    case CdevEventKind::Invalid:
    case CdevEventKind::Other:
        break;
    }
}

IOReturn CdevNode::ReadEvent()
{
    const ssize_t size = mCalls.Read(mFd, mEventBuffer.data(), mEventBuffer.size() * sizeof(uint64_t));
    if (size < 0) {
        // Having nothing to read is no error; the callers go back to poll.
        if (errno == EAGAIN)
            return kIOReturnSuccess;
        const IOReturn result = IOReturnFromErrno(errno);
        // Once set, mGone makes the later waits and drains fail at once, without polling the file
        // again.
        mGone = result == kIOReturnDeviceRemoved;
        return result;
    }
    Handle(ParseCdevEvent(reinterpret_cast<const uint8_t*>(mEventBuffer.data()), static_cast<size_t>(size)));
    return kIOReturnSuccess;
}

// Waits for and handles at most one event. Success does not mean that the awaited answer came, so
// callers check their own condition and call again with the same deadline.
IOReturn CdevNode::HandleNextEvent(uint64_t deadlineUs)
{
    for (;;) {
        if (mGone)
            return kIOReturnDeviceRemoved;
        pollfd fd{mFd, POLLIN, 0};
        const int timeoutMs = PollTimeoutMs(deadlineUs);
        const int ready = mCalls.Poll(&fd, 1, timeoutMs);
        if (ready < 0)
            return IOReturnFromErrno(errno);
        // Tested before POLLIN: when the device has gone, events still queued are left unread.
        if (ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            mGone = true;
            return kIOReturnDeviceRemoved;
        }
        if (ready > 0 && (fd.revents & POLLIN))
            return ReadEvent();
        // Reached only after a poll that did not wait, so an event already queued when the
        // deadline passes is still handled before a timeout is reported.
        if (timeoutMs == 0)
            return kIOReturnTimeout;
    }
}

// Handles all events already queued, without waiting. Callers use it to bring node ids and
// generation up to date before they rely on them.
IOReturn CdevNode::Drain()
{
    for (;;) {
        if (mGone)
            return kIOReturnDeviceRemoved;
        pollfd fd{mFd, POLLIN, 0};
        const int ready = mCalls.Poll(&fd, 1, 0);
        if (ready <= 0)
            return kIOReturnSuccess;
        if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            mGone = true;
            return kIOReturnDeviceRemoved;
        }
        if (const IOReturn result = ReadEvent(); result != kIOReturnSuccess)
            return result;
    }
}

// Sends one request and waits for its response. The return value covers the sending and waiting;
// the node's own answer is in rcode and counts only on success.
IOReturn CdevNode::SendOnce(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length, uint32_t generation,
                           uint32_t* rcode)
{
    Pending pending;
    // Each sending gets its own closure, so the late answer to an earlier attempt cannot complete
    // this one.
    pending.closure = mNextClosure++;
    // Only a read hands its buffer to Handle for filling; for a write the data is outgoing and
    // must stay untouched.
    if (IsRead(tcode)) {
        pending.data = data;
        pending.capacity = length;
    }
    fw_cdev_send_request request{};
    request.tcode = tcode;
    request.length = length;
    request.offset = offset;
    request.closure = pending.closure;
    request.data = IsRead(tcode) ? 0 : UserPointer(data);
    request.generation = generation;
    if (mCalls.Ioctl(mFd, FW_CDEV_IOC_SEND_REQUEST, &request) < 0)
        return IOReturnFromErrno(errno);
    // Setting this after the ioctl misses nothing: the response waits in the file until this
    // thread, which holds the lock, reads it.
    mPending = &pending;
    // The deadline is fixed once, so a stream of unrelated events cannot prolong the wait.
    const uint64_t deadline = Now() + kTransactionTimeoutUs;
    IOReturn result = kIOReturnSuccess;
    while (!pending.done && result == kIOReturnSuccess)
        result = HandleNextEvent(deadline);
    // pending lives on this stack frame; if mPending kept pointing to it, a late response would be
    // written into dead memory.
    mPending = nullptr;
    *rcode = pending.rcode;
    return result;
}

// Tells whether the bus generation differs from the one a request was sent in. It also leaves
// mGeneration current, which the next attempt in Transaction needs.
IOReturn CdevNode::GenerationMoved(uint32_t sentIn, bool* moved)
{
    // The answer can overtake the reset event; without it, ask for the bus state.
    if (const IOReturn drained = Drain(); drained != kIOReturnSuccess)
        return drained;
    if (mGeneration == sentIn) {
        if (const IOReturn info = ReadInfo(); info != kIOReturnSuccess)
            return info;
    }
    *moved = mGeneration != sentIn;
    return kIOReturnSuccess;
}

// Sends a request and repeats it when a bus reset got in the way, at most kResendsAfterReset
// times. A request that never left may always be repeated unless failOnReset is set. One whose
// response was lost is repeated if it is a read, or a write without side effects.
IOReturn CdevNode::Transaction(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length, const ResetRule& rule)
{
    std::lock_guard lock(mMutex);
    // Without this the first attempt could go out in an outdated generation and be refused.
    if (const IOReturn result = Drain(); result != kIOReturnSuccess)
        return result;
    IOReturn result = kIOReturnBusGeneration;
    for (int attempt = 0; attempt <= kResendsAfterReset; ++attempt) {
        // Checked before every attempt, so that nothing is sent to a node id the caller's
        // generation no longer vouches for.
        if (rule.failOnReset && mGeneration != rule.generation)
            return kIOReturnBusGeneration;
        // Kept apart because mGeneration can change while SendOnce handles events.
        const uint32_t sentIn = mGeneration;
        uint32_t rcode = 0;
        if (const IOReturn sent = SendOnce(tcode, offset, data, length, sentIn, &rcode); sent != kIOReturnSuccess)
            return sent;
        result = IOReturnFromRcode(rcode);
        // Sent too late for its generation or flushed by a reset: it never left the controller.
        const bool neverSent = rcode == RCODE_GENERATION;
        // Out and perhaps received, but the reset took its response, if the generation moved on.
        const bool lost = rcode == RCODE_CANCELLED;
        // Any other code is the final answer, be it success or an error from the node.
        if (!neverSent && !lost)
            return result;
        bool moved = false;
        // Also needed for a request that was never sent: moved is not looked at then, but the
        // refreshed generation is used for the resend.
        if (const IOReturn asked = GenerationMoved(sentIn, &moved); asked != kIOReturnSuccess)
            return asked;
        if (lost && !moved)
            return result;   // a plain time-out
        if (rule.failOnReset)
            return kIOReturnBusGeneration;
        // The node may already have acted on this write, so the caller gets the error rather than
        // a second write.
        if (lost && !IsRead(tcode) && rule.sideEffects)
            return result;
    }
    // Every attempt met a reset; the caller gets the result of the last one.
    return result;
}

// Splits a transfer into pieces the node accepts: 1200 bytes with a limit of 512 go as 512, 512
// and 176, at offsets 0, 512 and 1024. A length of 0 sends nothing and succeeds. The first failure
// ends the transfer, and pieces already written stay written. The lock is taken per piece, so
// transactions of other threads may come in between.
IOReturn CdevNode::Blocks(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length, const ResetRule& rule)
{
    for (uint32_t done = 0; done < length;) {
        const uint32_t chunk = std::min(length - done, mMaxPayload);
        if (const IOReturn result = Transaction(tcode, offset + done, data + done, chunk, rule); result != kIOReturnSuccess)
            return result;
        done += chunk;
    }
    return kIOReturnSuccess;
}

IOReturn CdevNode::ReadBlock(uint64_t offset, uint8_t* data, uint32_t length, const ResetRule& rule)
{
    return Blocks(TCODE_READ_BLOCK_REQUEST, offset, data, length, rule);
}

IOReturn CdevNode::WriteBlock(uint64_t offset, const uint8_t* data, uint32_t length, const ResetRule& rule)
{
    // The kernel only reads the payload of a write.
    return Blocks(TCODE_WRITE_BLOCK_REQUEST, offset, const_cast<uint8_t*>(data), length, rule);
}

IOReturn CdevNode::AllocateFcpRange()
{
    // The range is claimed with the first command and then kept until the file is closed.
    if (mFcpAllocated)
        return kIOReturnSuccess;
    // The FCP registers are the one range the kernel lets several clients share.
    fw_cdev_allocate allocate{};
    allocate.offset = kFcpResponseAddress;
    allocate.length = kFcpRegisterSize;
    // The region is exactly as long as the range, so the kernel can place it nowhere else.
    allocate.region_end = kFcpResponseAddress + kFcpRegisterSize;
    if (mCalls.Ioctl(mFd, FW_CDEV_IOC_ALLOCATE, &allocate) < 0)
        return IOReturnFromErrno(errno);
    mFcpAllocated = true;
    return kIOReturnSuccess;
}

// Writes a command to the node's FCP command register, then waits for the matching frame the node
// writes back to ours. On entry responseLength holds the room in response, on success the bytes
// stored there.
IOReturn CdevNode::ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength)
{
    // Transaction locks mMutex again on this thread, so the mutex has to be recursive. Holding it
    // throughout keeps another command from clearing or taking this one's answer.
    std::lock_guard lock(mMutex);
    if (!command || length == 0 || length > kFcpRegisterSize || !responseLength)
        return kIOReturnError;
    // Has to come before the command is sent, or a quick answer would find no listener.
    if (const IOReturn result = AllocateFcpRange(); result != kIOReturnSuccess)
        return result;
    // Answers still queued belong to commands that timed out; they must not answer this one.
    if (const IOReturn result = Drain(); result != kIOReturnSuccess)
        return result;
    mFcpFrames.clear();
    // A payload of exactly four bytes goes as a quadlet write, any other length as a block write.
    const uint32_t tcode = length == 4 ? TCODE_WRITE_QUADLET_REQUEST : TCODE_WRITE_BLOCK_REQUEST;
    // The unit's commands read or set values, so one that arrives twice does nothing new; its second
    // answer is dropped with the queue at the next command.
    if (const IOReturn result = Transaction(tcode, kFcpCommandAddress, const_cast<uint8_t*>(command), length, {});
        result != kIOReturnSuccess)
        return result;
    // The time for the answer starts once the command's write has completed. The frame may have
    // arrived during that write and be queued already, so the loop looks at the queue before it
    // waits.
    uint64_t deadline = Now() + kAVCResponseTimeoutUs;
    for (;;) {
        while (!mFcpFrames.empty()) {
            std::vector<uint8_t> frame = std::move(mFcpFrames.front());
            mFcpFrames.pop_front();
            // Frames that answer something else, such as an earlier command, are dropped.
            if (!FcpAnswers(command, length, frame.data(), static_cast<uint32_t>(frame.size())))
                continue;
            // An interim answer means the unit is still working on the command, so each one starts
            // the longer final time-out anew. Reading byte 0 needs no length check, as Handle
            // queues no empty frames.
            if (frame[0] == kAVCInterim) {
                deadline = Now() + kAVCFinalTimeoutUs;
                continue;
            }
            // A longer answer is cut without an error: a 12-byte frame with room for 8 stores 8
            // and reports 8.
            const uint32_t stored = std::min<uint32_t>(*responseLength, static_cast<uint32_t>(frame.size()));
            if (response && stored)
                std::memcpy(response, frame.data(), stored);
            *responseLength = response ? stored : 0;
            return kIOReturnSuccess;
        }
        // Any event ends this wait, even a bus reset, so the queue is checked again before waiting
        // on.
        if (const IOReturn result = HandleNextEvent(deadline); result != kIOReturnSuccess)
            return result;
    }
}

} // namespace platform::linux_backend
