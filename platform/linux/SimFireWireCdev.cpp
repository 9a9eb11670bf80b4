/*
 * Plays the kernel's FireWire character devices in memory, so that code written for open, ioctl,
 * poll and read runs against simulated nodes. Open ties a descriptor to a slot, Ioctl passes a
 * request to the slot's target, and the outcome is queued on the open file as a kernel event
 * struct, which Poll waits for and Read hands out once the clock reaches its time. Reset events
 * reach a file only after its GET_INFO, and FCP answers only after its ALLOCATE. One mutex guards
 * slots, files, generation and handles; methods ending in Locked expect the caller to hold it.
 */
#include "platform/linux/SimFireWireCdev.h"

#include "platform/Clock.h"
#include "platform/linux/CdevEvents.h"
#include "platform/sim/SimBootLoader.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimUnit.h"
#include "unit/UnitRegisters.h"

#include <linux/firewire-cdev.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::linux_backend {

namespace {

constexpr const char* kNodePrefix = "/dev/fw";
constexpr uint32_t kRomHeader = 0x0404A1B2;
constexpr uint32_t kRomBusName = 0x31333934;     // "1394"
// The A in bits 12 to 15 is max_rec, and 2^(10+1) gives the 2048 bytes.
constexpr uint32_t kRomBusOptions = 0xE000A002;  // max_rec 10: payloads up to 2048 bytes
constexpr uint32_t kUnitAnswerCapacity = 512;

// A node address offset has 48 bits: 0xFFFFF0000B00 splits into 0xFFFF here and 0xF0000B00 in Low.
uint16_t High(uint64_t offset)
{
    return static_cast<uint16_t>(offset >> 32);
}

uint32_t Low(uint64_t offset)
{
    return static_cast<uint32_t>(offset);
}

// Lays an event out as Read returns it: the struct's bytes, then the payload behind them. Struct
// must be trivially copyable. With length 0 the payload may be null, as its copy is skipped.
template <typename Struct>
std::vector<uint8_t> EventBytes(const Struct& header, const uint8_t* payload = nullptr, size_t length = 0)
{
    std::vector<uint8_t> bytes(sizeof header + length);
    std::memcpy(bytes.data(), &header, sizeof header);
    if (length)
        std::memcpy(bytes.data() + sizeof header, payload, length);
    return bytes;
}

// The kernel's answer for what a node did with a request; ENODEV when it is no longer there.
bool RcodeFor(IOReturn result, uint32_t* rcode)
{
    switch (result) {
    case kIOReturnSuccess:
        *rcode = RCODE_COMPLETE;
        return true;
    case kIOReturnBusy:
        *rcode = RCODE_BUSY;
        return true;
    case kIOReturnTimeout:
        *rcode = RCODE_CANCELLED;
        return true;
    case kIOReturnBusGeneration:
        *rcode = RCODE_GENERATION;
        return true;
    // *rcode stays untouched here, so the caller has to fail the ioctl instead of queueing a
    // response.
    case kIOReturnDeviceRemoved:
        return false;
    default:
        *rcode = RCODE_ADDRESS_ERROR;
        return true;
    }
}

bool IsWrite(uint32_t tcode)
{
    return tcode == TCODE_WRITE_QUADLET_REQUEST || tcode == TCODE_WRITE_BLOCK_REQUEST;
}

// Carries requests to a simulated unit, with quadlet or block access picked from the transaction
// code.
class UnitTarget final : public SimCdevTarget {
public:
    explicit UnitTarget(std::shared_ptr<sim::SimUnit> unit) : mUnit(std::move(unit)) {}
    uint32_t NodeId() const override { return mUnit->NodeId(); }
    uint64_t Guid() const override { return mUnit->Guid(); }
    IOReturn Read(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length) override
    {
        if (tcode == TCODE_READ_QUADLET_REQUEST && length == 4) {
            // The unit trades quadlets as host integers, while the request buffer holds big-endian
            // bytes: 0x01020304 goes out as 01 02 03 04.
            uint32_t value = 0;
            const IOReturn result = mUnit->ReadQuadlet(High(offset), Low(offset), &value);
            UnitRegisters::StoreBE32(data, value);
            return result;
        }
        return mUnit->ReadBlock(High(offset), Low(offset), data, length);
    }
    IOReturn Write(uint32_t tcode, uint64_t offset, const uint8_t* data, uint32_t length) override
    {
        if (tcode == TCODE_WRITE_QUADLET_REQUEST && length == 4)
            return mUnit->WriteQuadlet(High(offset), Low(offset), UnitRegisters::LoadBE32(data));
        return mUnit->WriteBlock(High(offset), Low(offset), data, length);
    }
    IOReturn Command(const uint8_t* command, uint32_t length, std::vector<uint8_t>& answer) override
    {
        // The unit is offered the full capacity and `stored` comes back as the answer's size.
        // After a failure the answer is empty, so the zero filling never passes for data.
        answer.assign(kUnitAnswerCapacity, 0);
        uint32_t stored = kUnitAnswerCapacity;
        const IOReturn result = mUnit->ExecuteAVC(command, length, answer.data(), &stored);
        answer.resize(result == kIOReturnSuccess ? stored : 0);
        return result;
    }

private:
    std::shared_ptr<sim::SimUnit> mUnit;
};

// Carries requests to a simulated boot loader, which takes quadlets and blocks through the same
// call. The loader is not asked for a node id, so the caller supplies one.
class BootLoaderTarget final : public SimCdevTarget {
public:
    BootLoaderTarget(std::shared_ptr<sim::SimBootLoader> loader, uint32_t nodeId)
        : mLoader(std::move(loader)), mNodeId(nodeId)
    {
    }
    uint32_t NodeId() const override { return mNodeId; }
    uint64_t Guid() const override { return mLoader->Guid(); }
    IOReturn Read(uint32_t /*tcode*/, uint64_t offset, uint8_t* data, uint32_t length) override
    {
        // `moved` goes in as the wanted length and comes back as the length done. A short transfer
        // reported as success becomes kIOReturnError, which RcodeFor turns into
        // RCODE_ADDRESS_ERROR.
        uint32_t moved = length;
        const IOReturn result = mLoader->Read({0, High(offset), Low(offset)}, data, moved);
        return result == kIOReturnSuccess && moved != length ? kIOReturnError : result;
    }
    IOReturn Write(uint32_t /*tcode*/, uint64_t offset, const uint8_t* data, uint32_t length) override
    {
        uint32_t moved = length;
        const IOReturn result = mLoader->Write({0, High(offset), Low(offset)}, data, moved);
        return result == kIOReturnSuccess && moved != length ? kIOReturnError : result;
    }
    // A command write to this node therefore ends with RCODE_ADDRESS_ERROR, and no answer is
    // queued.
    IOReturn Command(const uint8_t*, uint32_t, std::vector<uint8_t>&) override { return kIOReturnError; }

private:
    std::shared_ptr<sim::SimBootLoader> mLoader;
    uint32_t mNodeId;
};

// Reports an error the way a system call does: -1, with the reason in errno.
int Fail(int error)
{
    errno = error;
    return -1;
}

} // namespace

std::shared_ptr<SimCdevTarget> MakeUnitTarget(std::shared_ptr<sim::SimUnit> unit)
{
    return std::make_shared<UnitTarget>(std::move(unit));
}

std::shared_ptr<SimCdevTarget> MakeBootLoaderTarget(std::shared_ptr<sim::SimBootLoader> loader, uint32_t nodeId)
{
    return std::make_shared<BootLoaderTarget>(std::move(loader), nodeId);
}

SimFireWireCdev::SimFireWireCdev()
{
    // Slot 0 is this host's own node and has no target. Later slots take their number from
    // mSlots.size(), so the first one added becomes /dev/fw1.
    Slot local;
    local.path = std::string(kNodePrefix) + "0";
    local.local = true;
    mSlots.push_back(local);
}

SimFireWireCdev::~SimFireWireCdev() = default;

void SimFireWireCdev::Attach(sim::SimBus& bus)
{
    std::lock_guard lock(mMutex);
    // Kept as a plain pointer, also inside the slots' resolvers, so the bus has to outlive every
    // later use of this object.
    mBus = &bus;
    RefreshLocked();
}

std::string SimFireWireCdev::AddTarget(std::shared_ptr<SimCdevTarget> target)
{
    std::lock_guard lock(mMutex);
    Slot slot;
    slot.path = kNodePrefix + std::to_string(mSlots.size());
    // The closure shares ownership of the target, so this node stays present until Remove marks
    // its slot.
    slot.resolve = [target] { return target; };
    mSlots.push_back(slot);
    return slot.path;
}

// Gives a slot to each unit on the bus whose GUID has none yet. A unit that leaves keeps its slot:
// it finds its old path on its return, and the slot indexes held by open files stay valid.
void SimFireWireCdev::RefreshLocked()
{
    if (!mBus)
        return;
    for (const std::shared_ptr<sim::SimUnit>& unit : mBus->Units()) {
        const uint64_t guid = unit->Guid();
        if (mSlotOfGuid.count(guid))
            continue;
        Slot slot;
        slot.path = kNodePrefix + std::to_string(mSlots.size());
        sim::SimBus* bus = mBus;
        // Looks the unit up by GUID at each use instead of holding it, so a unit that has left the
        // bus resolves to null and counts as gone.
        slot.resolve = [bus, guid]() -> std::shared_ptr<SimCdevTarget> {
            std::shared_ptr<sim::SimUnit> found = bus->UnitWithGuid(guid);
            return found ? MakeUnitTarget(found) : nullptr;
        };
        mSlotOfGuid[guid] = mSlots.size();
        mSlots.push_back(slot);
    }
}

std::shared_ptr<SimCdevTarget> SimFireWireCdev::TargetLocked(const Slot& slot) const
{
    // Null for the local node as well as for a missing one; callers that must tell them apart look
    // at slot.local.
    return slot.local || slot.removed || !slot.resolve ? nullptr : slot.resolve();
}

bool SimFireWireCdev::GoneLocked(const File& file) const
{
    const Slot& slot = mSlots[file.slot];
    return !slot.local && !TargetLocked(slot);
}

// Returns an errno value without setting errno. *file is written only on 0, and the pointer is
// good only while the lock is held, since Close erases the entry.
int SimFireWireCdev::LiveFileLocked(int fd, File** file)
{
    auto found = mFiles.find(fd);
    if (found == mFiles.end())
        return EBADF;
    if (GoneLocked(found->second))
        return ENODEV;
    *file = &found->second;
    return 0;
}

uint32_t SimFireWireCdev::NodeIdLocked(const Slot& slot) const
{
    if (slot.local)
        return kLocalNodeId;
    const std::shared_ptr<SimCdevTarget> target = TargetLocked(slot);
    return target ? target->NodeId() : 0;
}

// Refreshes first, so a unit just put on the bus can be named by its path before anyone has listed
// or opened it. A path without a slot changes nothing.
void SimFireWireCdev::ChangeSlot(const std::string& path, const std::function<void(Slot&)>& change)
{
    std::lock_guard lock(mMutex);
    RefreshLocked();
    for (Slot& slot : mSlots)
        if (slot.path == path)
            change(slot);
}

void SimFireWireCdev::SetPermissionDenied(const std::string& path, bool denied)
{
    ChangeSlot(path, [denied](Slot& slot) { slot.denied = denied; });
}

// GET_INFO on this node then fails with `error`, on files already open too, until it is set back
// to 0.
void SimFireWireCdev::FailInfo(const std::string& path, int error)
{
    ChangeSlot(path, [error](Slot& slot) { slot.infoError = error; });
}

fw_cdev_event_bus_reset SimFireWireCdev::BusResetLocked(const Slot& slot, uint64_t closure) const
{
    // This host's controller is root, bus manager and resource manager alike.
    fw_cdev_event_bus_reset reset{};
    reset.closure = closure;
    reset.type = FW_CDEV_EVENT_BUS_RESET;
    reset.node_id = NodeIdLocked(slot);
    reset.local_node_id = kLocalNodeId;
    reset.bm_node_id = kLocalNodeId;
    reset.irm_node_id = kLocalNodeId;
    reset.root_node_id = kLocalNodeId;
    reset.generation = mGeneration;
    return reset;
}

// Plays a reset that strikes while a request is being sent: that request ends with
// RCODE_GENERATION at once, but the files hear of the reset only `eventDelayUs` later.
void SimFireWireCdev::ResetBusOnNextRequest(uint64_t eventDelayUs)
{
    std::lock_guard lock(mMutex);
    mResetOnNextRequest = true;
    mResetEventDelayUs = eventDelayUs;
}

void SimFireWireCdev::ResetBus()
{
    std::lock_guard lock(mMutex);
    ResetLocked(0);
}

void SimFireWireCdev::ResetLocked(uint64_t delayUs)
{
    // The generation moves on at once even when the event is delayed. Going from 4 to 5, a request
    // still carrying 4 is refused although its sender cannot have read the reset event yet.
    ++mGeneration;
    const uint64_t readyAt = platform::GetClock().NowUs() + delayUs;
    for (auto& [fd, file] : mFiles) {
        if (!file.resetEvents || GoneLocked(file))
            continue;
        // The bytes are built now, so the event keeps this reset's generation even if another
        // reset follows before it is read.
        file.events.push_back({readyAt, EventBytes(BusResetLocked(mSlots[file.slot], file.resetClosure))});
    }
}

// The slot stays, only marked. Files open on it get ENODEV from Ioctl and Read and a hang-up from
// Poll, but can still be closed.
void SimFireWireCdev::Remove(const std::string& path)
{
    ChangeSlot(path, [](Slot& slot) { slot.removed = true; });
}

void SimFireWireCdev::SetInterim(bool interim, uint64_t delayUs)
{
    std::lock_guard lock(mMutex);
    mInterim = interim;
    mInterimDelayUs = delayUs;
}

// The next `count` requests that carry the current generation get `rcode` without reaching the
// target. A request refused for its generation does not use one up.
void SimFireWireCdev::ScriptRcode(uint32_t rcode, int count)
{
    std::lock_guard lock(mMutex);
    mScriptedRcode = rcode;
    mScriptedCount = count;
}

uint32_t SimFireWireCdev::Generation() const
{
    std::lock_guard lock(mMutex);
    return mGeneration;
}

size_t SimFireWireCdev::OpenFiles() const
{
    std::lock_guard lock(mMutex);
    return mFiles.size();
}

// Counts FCP requests handed to files that neither SEND_RESPONSE nor Close has released yet, so a
// client that forgets to respond shows up here.
size_t SimFireWireCdev::UnreleasedRequests() const
{
    std::lock_guard lock(mMutex);
    return mUnreleased.size();
}

size_t SimFireWireCdev::RequestsSent() const
{
    std::lock_guard lock(mMutex);
    return mRequests;
}

std::vector<std::string> SimFireWireCdev::FireWireNodes()
{
    std::lock_guard lock(mMutex);
    RefreshLocked();
    std::vector<std::string> nodes;
    // A unit that has left keeps its slot but is not listed.
    for (const Slot& slot : mSlots)
        if (slot.local || TargetLocked(slot))
            nodes.push_back(slot.path);
    return nodes;
}

int SimFireWireCdev::Open(const char* path, int /*flags*/)
{
    std::lock_guard lock(mMutex);
    RefreshLocked();
    for (size_t i = 0; i < mSlots.size(); ++i) {
        const Slot& slot = mSlots[i];
        if (!path || slot.path != path)
            continue;
        // Comes before the presence check, so a denied path gives EACCES whether or not its node
        // is there.
        if (slot.denied)
            return Fail(EACCES);
        if (!slot.local && !TargetLocked(slot))
            return Fail(ENOENT);
        // Numbers count up and are not given out again, so a stale descriptor gets EBADF instead
        // of reaching a later file. The file keeps the slot's index, because growing the vector
        // can move its elements.
        const int fd = mNextFd++;
        mFiles[fd].slot = i;
        return fd;
    }
    return Fail(ENOENT);
}

int SimFireWireCdev::Close(int fd)
{
    std::lock_guard lock(mMutex);
    if (!mFiles.erase(fd))
        return Fail(EBADF);
    // Closing releases what the kernel still held for the file.
    std::erase_if(mUnreleased, [fd](const auto& entry) { return entry.second == fd; });
    return 0;
}

int SimFireWireCdev::GetInfoLocked(File& file, void* argument)
{
    const Slot& slot = mSlots[file.slot];
    // Fails before anything is written, so the file is not signed up for reset events either.
    if (slot.infoError)
        return Fail(slot.infoError);
    auto* info = static_cast<fw_cdev_get_info*>(argument);
    const uint64_t guid = slot.local ? kLocalGuid : TargetLocked(slot)->Guid();
    // Five quadlets in host order, with the GUID as the last two, high half first.
    const uint32_t rom[] = {kRomHeader, kRomBusName, kRomBusOptions, static_cast<uint32_t>(guid >> 32),
                            static_cast<uint32_t>(guid)};
    if (info->rom)
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info->rom)), rom,
                    std::min<size_t>(info->rom_length, sizeof rom));
    // Reports the full 20 bytes even when less was copied: a caller with room for 8 gets two
    // quadlets and learns the size it needs.
    info->rom_length = sizeof rom;
    if (info->bus_reset) {
        const fw_cdev_event_bus_reset reset = BusResetLocked(slot, info->bus_reset_closure);
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info->bus_reset)), &reset, sizeof reset);
    }
    info->version = 5;
    info->card = 0;
    // From here on ResetLocked queues its events for this file, tagged with the closure given
    // here.
    file.resetEvents = true;
    file.resetClosure = info->bus_reset_closure;
    return 0;
}

// Queues the answer as an incoming write to the FCP response register. Each file that allocated
// the register gets its own copy, not just the one that sent the command.
void SimFireWireCdev::SendFcpAnswerLocked(uint32_t sourceNode, const std::vector<uint8_t>& answer, uint64_t readyAtUs)
{
    for (auto& [fd, file] : mFiles) {
        if (!file.fcp)
            continue;
        fw_cdev_event_request2 request{};
        request.type = FW_CDEV_EVENT_REQUEST2;
        request.tcode = answer.size() == 4 ? TCODE_WRITE_QUADLET_REQUEST : TCODE_WRITE_BLOCK_REQUEST;
        request.offset = kFcpResponseAddress;
        request.source_node_id = sourceNode;
        request.destination_node_id = kLocalNodeId;
        request.generation = mGeneration;
        request.handle = mNextHandle++;
        request.length = static_cast<uint32_t>(answer.size());
        // Each copy has its own handle, owed until this file sends a response for it or closes.
        mUnreleased[request.handle] = fd;
        file.events.push_back({readyAtUs, EventBytes(request, answer.data(), answer.size())});
    }
}

int SimFireWireCdev::SendRequestLocked(File& file, void* argument)
{
    auto* request = static_cast<fw_cdev_send_request*>(argument);
    // Counted before any check, so refused and failed requests are included.
    ++mRequests;
    const std::shared_ptr<SimCdevTarget> target = TargetLocked(mSlots[file.slot]);
    auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(request->data));
    const bool write = IsWrite(request->tcode);
    if (request->length > 0 && write && !data)
        return Fail(EFAULT);
    const uint64_t now = platform::GetClock().NowUs();
    std::vector<uint8_t> payload;
    uint32_t rcode = RCODE_COMPLETE;
    // The order of these cases matters: a reset or a stale generation wins over a scripted rcode,
    // and all three keep the request from the target, so it has no effect on the node.
    if (mResetOnNextRequest) {
        mResetOnNextRequest = false;
        ResetLocked(mResetEventDelayUs);
        rcode = RCODE_GENERATION;
    } else if (request->generation != mGeneration) {
        rcode = RCODE_GENERATION;
    } else if (mScriptedCount > 0) {
        --mScriptedCount;
        rcode = mScriptedRcode;
    } else if (!target) {
        // This is where requests to the local node end, since it has no target.
        rcode = RCODE_ADDRESS_ERROR;
    } else if (write && request->offset == kFcpCommandAddress) {
        std::vector<uint8_t> answer;
        const IOReturn result = target->Command(data, request->length, answer);
        // A command the unit never answers still had its write acknowledged.
        if (result == kIOReturnTimeout) {
            // The sender sees its write complete and then waits in vain for the answer, as with a
            // real unit that stays silent.
            rcode = RCODE_COMPLETE;
        } else if (!RcodeFor(result, &rcode)) {
            return Fail(ENODEV);
        } else if (rcode == RCODE_COMPLETE) {
            if (mInterim) {
                // The interim answer is the final one with its first byte replaced. With a delay
                // of 5000 us, it is due now and the real answer 5000 us later; the write's own
                // response, queued last but due now, is read between the two.
                std::vector<uint8_t> interim = answer;
                if (!interim.empty())
                    interim[0] = kAVCInterim;
                SendFcpAnswerLocked(target->NodeId(), interim, now);
            }
            SendFcpAnswerLocked(target->NodeId(), answer, now + (mInterim ? mInterimDelayUs : 0));
        }
    } else if (write) {
        if (!RcodeFor(target->Write(request->tcode, request->offset, data, request->length), &rcode))
            return Fail(ENODEV);
    } else {
        payload.assign(request->length, 0);
        if (!RcodeFor(target->Read(request->tcode, request->offset, payload.data(), request->length), &rcode))
            return Fail(ENODEV);
        if (rcode != RCODE_COMPLETE)
            payload.clear();
    }
    // Only a completed read carries data; a write's response has length 0.
    if (write || rcode != RCODE_COMPLETE)
        payload.clear();
    fw_cdev_event_response response{};
    response.closure = request->closure;
    response.type = FW_CDEV_EVENT_RESPONSE;
    response.rcode = rcode;
    response.length = static_cast<uint32_t>(payload.size());
    // Even a refused request gets its response as an event, with the ioctl returning 0. Only
    // EFAULT and ENODEV fail the call itself and leave no response.
    file.events.push_back({now, EventBytes(response, payload.data(), payload.size())});
    return 0;
}

int SimFireWireCdev::Ioctl(int fd, unsigned long request, void* argument)
{
    std::lock_guard lock(mMutex);
    File* found = nullptr;
    if (const int error = LiveFileLocked(fd, &found))
        return Fail(error);
    File& file = *found;
    switch (request) {
    case FW_CDEV_IOC_GET_INFO:
        return GetInfoLocked(file, argument);
    case FW_CDEV_IOC_GET_SPEED:
        // The speed code is the ioctl's return value; the argument is not used.
        return kSpeedCode;
    case FW_CDEV_IOC_SEND_REQUEST:
        return SendRequestLocked(file, argument);
    case FW_CDEV_IOC_ALLOCATE: {
        auto* allocate = static_cast<fw_cdev_allocate*>(argument);
        // Only the whole FCP response register can be claimed; any other range is reported as
        // taken.
        if (allocate->offset != kFcpResponseAddress || allocate->length != kFcpRegisterSize)
            return Fail(EBUSY);
        file.fcp = true;
        allocate->handle = mNextHandle++;
        return 0;
    }
    case FW_CDEV_IOC_DEALLOCATE:
        file.fcp = false;
        return 0;
    case FW_CDEV_IOC_SEND_RESPONSE: {
        const auto* response = static_cast<fw_cdev_send_response*>(argument);
        // A handle can be released once, and only through the file that received it; a second
        // response gets EINVAL.
        auto pending = mUnreleased.find(response->handle);
        if (pending == mUnreleased.end() || pending->second != fd)
            return Fail(EINVAL);
        mUnreleased.erase(pending);
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

ssize_t SimFireWireCdev::Read(int fd, void* buffer, size_t size)
{
    std::lock_guard lock(mMutex);
    File* found = nullptr;
    if (const int error = LiveFileLocked(fd, &found))
        return Fail(error);
    File& file = *found;
    // Nothing due gives EAGAIN at once, whatever flags the file was opened with; waiting is Poll's
    // job.
    const uint64_t now = platform::GetClock().NowUs();
    // Events come in the order they became due; one scheduled later waits for its time.
    auto due = std::find_if(file.events.begin(), file.events.end(),
                            [now](const Event& event) { return event.readyAtUs <= now; });
    if (due == file.events.end())
        return Fail(EAGAIN);
    // As the kernel does, what does not fit the buffer is dropped with the event.
    const std::vector<uint8_t> bytes = std::move(due->bytes);
    file.events.erase(due);
    const size_t copied = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), copied);
    return static_cast<ssize_t>(copied);
}

// Fills revents as poll does, and true means the descriptor counts as ready. A closed or gone one
// counts too, so a waiter wakes up to find the error instead of sleeping out its timeout.
bool SimFireWireCdev::ReadyLocked(int fd, uint64_t nowUs, short* revents) const
{
    auto found = mFiles.find(fd);
    if (found == mFiles.end()) {
        *revents = POLLNVAL;
        return true;
    }
    if (GoneLocked(found->second)) {
        *revents = POLLHUP | POLLERR;
        return true;
    }
    for (const Event& event : found->second.events) {
        if (event.readyAtUs <= nowUs) {
            *revents = POLLIN;
            return true;
        }
    }
    *revents = 0;
    return false;
}

int SimFireWireCdev::Poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    platform::Clock& clock = platform::GetClock();
    const uint64_t deadline = clock.NowUs() + (timeoutMs > 0 ? static_cast<uint64_t>(timeoutMs) * 1000 : 0);
    for (;;) {
        // First the time of the earliest event still to come, with 0 for none, then the length of
        // the sleep.
        uint64_t next = 0;
        {
            // The lock covers only this block, so other threads can send requests or reset the bus
            // during the sleep. What they queue is noticed at the next pass.
            std::lock_guard lock(mMutex);
            const uint64_t now = clock.NowUs();
            int ready = 0;
            for (nfds_t i = 0; i < count; ++i) {
                if (ReadyLocked(fds[i].fd, now, &fds[i].revents))
                    ++ready;
            }
            if (ready > 0 || timeoutMs == 0 || now >= deadline)
                return ready;
            for (nfds_t i = 0; i < count; ++i) {
                auto found = mFiles.find(fds[i].fd);
                if (found == mFiles.end())
                    continue;
                for (const Event& event : found->second.events)
                    if (event.readyAtUs > now && (next == 0 || event.readyAtUs < next))
                        next = event.readyAtUs;
            }
            // With now at 1000 us and a timeout of 10 ms the deadline is 11000. An event due at
            // 4000 gives a sleep of 3000 and then a ready descriptor; without one the sleep is
            // 10000 and the next pass returns 0.
            next = next == 0 || next > deadline ? deadline : next;
            next -= now;
        }
        // Virtual time moves to the next event, or to the end of the wait.
        clock.SleepUs(next);
    }
}

} // namespace platform::linux_backend
