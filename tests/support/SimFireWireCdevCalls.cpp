// The fake character device's ioctl, read and poll calls, each rule beside the header line or the
// kernel behaviour (6.1) it comes from.
#include "tests/support/SimFireWireCdev.h"

#include "platform/Clock.h"
#include "platform/linux/CdevEvents.h"
#include "protocol/AvcFrame.h"

#include <gtest/gtest.h>
#include <linux/firewire-cdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform::linux_backend {

namespace {

using UnitRegisters::kAVCInterim;
using UnitRegisters::kFcpCommandAddress;
using UnitRegisters::kFcpResponseAddress;

constexpr uint32_t kRomBusName = 0x31333934;       // "1394"
// Bus options: irmc, cmc and isc set, link speed S400; max_rec goes in bits 12-15.
constexpr uint32_t kRomBusOptions = 0xE0000002;
constexpr uint32_t kRomMaxRecShift = 12;
constexpr uint32_t kBusInfoQuadlets = 4;
// IEEE 1212 directory keys: the immediate Module_Vendor_ID and Node_Capabilities entries.
constexpr uint32_t kKeyVendor = 0x03;
constexpr uint32_t kKeyNodeCapabilities = 0x0C;
constexpr uint32_t kNodeCapabilities = 0x0083C0;
// The ABI version a 6.1 kernel implements (FW_CDEV_KERNEL_VERSION), and the one from which request
// events carry their source (FW_CDEV_VERSION_EVENT_REQUEST2) and ALLOCATE honours region_end.
constexpr uint32_t kKernelVersion = 5;
constexpr uint32_t kVersionRequest2 = 4;
// core-transaction.c: the FCP registers, the one range several clients may allocate together.
constexpr uint64_t kFcpRegionStart = 0xFFFFF0000B00ull;
constexpr uint64_t kFcpRegionEnd = 0xFFFFF0000F00ull;
constexpr uint64_t kAddressSpaceEnd = 1ull << 48;
constexpr uint8_t kBeyondPayload = 0xEE;
constexpr uint32_t kKernelMaxPayload = 4096;

int Fail(int error)
{
    errno = error;
    return -1;
}

uint8_t* UserBytes(uint64_t pointer)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(pointer));
}

bool IsWrite(uint32_t tcode)
{
    return tcode == TCODE_WRITE_QUADLET_REQUEST || tcode == TCODE_WRITE_BLOCK_REQUEST;
}

// core-cdev.c, ioctl_send_request: the request tcodes it takes; EINVAL for any other.
bool IsRequestTcode(uint32_t tcode)
{
    return IsWrite(tcode) || tcode == TCODE_READ_QUADLET_REQUEST || tcode == TCODE_READ_BLOCK_REQUEST ||
           (tcode >= TCODE_LOCK_MASK_SWAP && tcode <= TCODE_LOCK_VENDOR_DEPENDENT);
}

// What a node's answer becomes; false when the node is no longer there.
bool RcodeFor(IOReturn result, uint32_t* rcode)
{
    switch (result) {
    case kIOReturnSuccess:
        *rcode = RCODE_COMPLETE;
        return true;
    case kIOReturnBusy:
        *rcode = RCODE_BUSY;
        return true;
    case kIOReturnDeviceRemoved:
        return false;
    default:
        *rcode = RCODE_ADDRESS_ERROR;
        return true;
    }
}

// lib/crc-itu-t.c, crc_itu_t: polynomial 0x1021, no reflection, over the quadlets' bus (big-endian) bytes.
uint16_t RomCrc(const uint32_t* quadlets, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            crc ^= static_cast<uint16_t>(((quadlets[i] >> shift) & 0xFF) << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// A node's configuration ROM (IEEE 1212) as core-device.c, read_config_rom, keeps it: quadlets in host
// order. The bus information block (its header gives its length and the length the CRC covers), then a
// root directory whose vendor entry gives sysfs its "vendor" attribute; core-card.c,
// fw_compute_block_crc, computes each block's CRC the same way for the host's own ROM.
std::vector<uint32_t> ConfigRom(uint64_t guid, uint32_t maxRec)
{
    std::vector<uint32_t> rom = {kBusInfoQuadlets << 24 | kBusInfoQuadlets << 16,
                                 kRomBusName,
                                 kRomBusOptions | (maxRec & 0xF) << kRomMaxRecShift,
                                 static_cast<uint32_t>(guid >> 32),
                                 static_cast<uint32_t>(guid)};
    const uint32_t entries[] = {kKeyVendor << 24 | static_cast<uint32_t>(guid >> 40),
                                kKeyNodeCapabilities << 24 | kNodeCapabilities};
    rom.push_back(static_cast<uint32_t>(std::size(entries)) << 16 | RomCrc(entries, std::size(entries)));
    rom.insert(rom.end(), std::begin(entries), std::end(entries));
    rom[0] |= RomCrc(&rom[1], kBusInfoQuadlets);
    return rom;
}

template <typename Struct>
std::vector<uint8_t> EventBytes(const Struct& header, const std::vector<uint8_t>& payload = {})
{
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// core-cdev.c, complete_transaction: the response is queued as sizeof(*rsp) + length bytes from the
// struct's start, so the payload sits at offsetof(data), 20 on x86_64, and bytes beyond it follow; a
// payload of at most sizeof(*rsp) - offsetof(data) bytes is queued as the whole struct and a second
// copy after it ("to stay compatible with a pre-2.6.27 bug"). `buffer` is the kernel's buffer for
// the transaction: what was read, or for a write what was written.
std::vector<uint8_t> ResponseBytes(uint64_t closure, uint32_t rcode, uint32_t length, const std::vector<uint8_t>& buffer)
{
    constexpr size_t start = offsetof(fw_cdev_event_response, data);
    constexpr size_t head = sizeof(fw_cdev_event_response);
    fw_cdev_event_response response{};
    response.closure = closure;
    response.type = FW_CDEV_EVENT_RESPONSE;
    response.rcode = rcode;
    response.length = length;
    std::vector<uint8_t> bytes(head + length, kBeyondPayload);
    std::memcpy(bytes.data(), &response, start);
    std::copy_n(buffer.begin(), std::min(buffer.size(), head + length - start), bytes.begin() + start);
    if (length <= head - start)
        std::copy_n(buffer.begin(), std::min<size_t>(buffer.size(), length), bytes.begin() + head);
    return bytes;
}

} // namespace

void SimFireWireCdev::ResetLocked(uint32_t card, uint64_t delayUs)
{
    ++mCards[card].generation;
    const uint64_t readyAt = platform::GetClock().NowUs() + delayUs;
    // firewire-cdev.h, FW_CDEV_IOC_GET_INFO: bus-reset events go to the files that asked for the
    // bus state, on the reset bus, with the closure given then.
    for (auto& [fd, file] : mFiles) {
        const Slot& slot = mSlots[file.slot];
        if (!file.resetEvents || slot.card != card || OffBusLocked(slot))
            continue;
        file.events.push_back({readyAt, EventBytes(BusResetLocked(slot, file.resetClosure))});
    }
}

int SimFireWireCdev::GetInfoLocked(File& file, void* argument)
{
    const Slot& slot = mSlots[file.slot];
    if (slot.infoError)
        return Fail(slot.infoError);
    auto* info = static_cast<fw_cdev_get_info*>(argument);
    // fw_cdev_get_info: @version is the client's ABI version in and the kernel's out.
    file.version = info->version;
    info->version = kKernelVersion;
    // @rom: up to @rom_length bytes of the ROM (quadlets in host order); @rom_length: its real length.
    const std::vector<uint32_t> rom = ConfigRom(slot.guid, slot.maxRec);
    const size_t romBytes = rom.size() * sizeof(uint32_t);
    if (info->rom)
        std::memcpy(UserBytes(info->rom), rom.data(), std::min<size_t>(info->rom_length, romBytes));
    info->rom_length = static_cast<uint32_t>(romBytes);
    // @bus_reset: the current bus state; bus-reset events start with this call, with @bus_reset_closure.
    if (info->bus_reset) {
        const fw_cdev_event_bus_reset reset = BusResetLocked(slot, info->bus_reset_closure);
        std::memcpy(UserBytes(info->bus_reset), &reset, sizeof reset);
    }
    // @card: the index of the card this device belongs to.
    info->card = slot.card;
    file.resetEvents = true;
    file.resetClosure = info->bus_reset_closure;
    return 0;
}

int SimFireWireCdev::AllocateLocked(File& file, void* argument)
{
    auto* allocate = static_cast<fw_cdev_allocate*>(argument);
    // fw_cdev_allocate: before ABI version 4 @region_end is taken as @offset + @length.
    const uint64_t start = allocate->offset;
    const uint64_t end = file.version < kVersionRequest2 ? start + allocate->length : allocate->region_end;
    // core-transaction.c, fw_core_add_address_handler: the region and length it refuses.
    if ((start & 0xFFFF000000000003ull) || start >= end || end > kAddressSpaceEnd || (allocate->length & 3) ||
        allocate->length == 0)
        return Fail(EINVAL);
    // It looks for a free spot of @length in [@offset, @region_end); only the FCP registers are shared.
    for (uint64_t spot = start; spot + allocate->length <= end;) {
        const bool fcp = spot >= kFcpRegionStart && spot + allocate->length <= kFcpRegionEnd;
        const Range* other = nullptr;
        for (const auto& [otherFd, otherFile] : mFiles)
            for (const Range& range : otherFile.ranges)
                if (!fcp && range.start < spot + allocate->length && spot < range.end)
                    other = &range;
        if (other) {
            spot += other->end - other->start;
            continue;
        }
        const Range range{spot, spot + allocate->length, mNextHandle++, allocate->closure};
        file.ranges.push_back(range);
        allocate->offset = spot;
        allocate->handle = range.handle;
        return 0;
    }
    return Fail(EBUSY);
}

void SimFireWireCdev::DeliverRequestLocked(uint32_t card, uint32_t sourceNode, uint64_t offset,
                                           const std::vector<uint8_t>& data, uint64_t readyAtUs)
{
    const uint32_t tcode = data.size() == 4 ? TCODE_WRITE_QUADLET_REQUEST : TCODE_WRITE_BLOCK_REQUEST;
    // fw_cdev_event_request2: requests are received from all cards of the host, by every client whose
    // range holds them; @card, @source_node_id and @generation pertain to the card they came from.
    for (auto& [fd, file] : mFiles) {
        for (const Range& range : file.ranges) {
            if (offset < range.start || offset + data.size() > range.end)
                continue;
            const uint32_t handle = mNextHandle++;
            mUnreleased[handle] = fd;
            if (file.version < kVersionRequest2) {
                // fw_cdev_event_request: sent instead if the client implements ABI version <= 3.
                fw_cdev_event_request request{};
                request.closure = range.closure;
                request.type = FW_CDEV_EVENT_REQUEST;
                request.tcode = tcode;
                request.offset = offset;
                request.handle = handle;
                request.length = static_cast<uint32_t>(data.size());
                file.events.push_back({readyAtUs, EventBytes(request, data)});
            } else {
                fw_cdev_event_request2 request{};
                request.closure = range.closure;
                request.type = FW_CDEV_EVENT_REQUEST2;
                request.tcode = tcode;
                request.offset = offset;
                request.source_node_id = sourceNode;
                request.destination_node_id = kLocalNodeId;
                request.card = card;
                request.generation = mCards[card].generation;
                request.handle = handle;
                request.length = static_cast<uint32_t>(data.size());
                file.events.push_back({readyAtUs, EventBytes(request, data)});
            }
            break;
        }
    }
}

void SimFireWireCdev::SendFcpFrame(uint32_t card, uint32_t sourceNode, const std::vector<uint8_t>& frame,
                                   uint64_t delayUs)
{
    std::lock_guard lock(mMutex);
    DeliverRequestLocked(card, sourceNode, kFcpResponseAddress, frame, platform::GetClock().NowUs() + delayUs);
}

uint32_t SimFireWireCdev::ExecuteLocked(const std::shared_ptr<SimCdevTarget>& target, const Slot& slot,
                                        const fw_cdev_send_request& request, const uint8_t* data,
                                        std::vector<uint8_t>& payload)
{
    const uint64_t now = platform::GetClock().NowUs();
    uint32_t rcode = RCODE_COMPLETE;
    const bool block = request.tcode == TCODE_WRITE_BLOCK_REQUEST || request.tcode == TCODE_READ_BLOCK_REQUEST;
    if (mScriptedCount > 0) {
        --mScriptedCount;
        return mScriptedRcode;
    }
    // IEEE 1394 bus options: a node takes block payloads of up to 2^(max_rec + 1) bytes. The kernel
    // does not look at max_rec; the node refuses the packet, which ends as a type error.
    if (block && request.length > (2u << slot.maxRec))
        return RCODE_TYPE_ERROR;
    if (IsWrite(request.tcode) && request.offset == kFcpCommandAddress) {
        std::vector<uint8_t> answer;
        const IOReturn result = target->Command(data, request.length, answer);
        // The kernel acknowledges an FCP write itself; a command the unit never answers is still written.
        if (result == kIOReturnTimeout)
            return RCODE_COMPLETE;
        if (!RcodeFor(result, &rcode) || rcode != RCODE_COMPLETE)
            return rcode;
        const uint32_t node = NodeIdLocked(slot);
        if (mInterim && !answer.empty()) {
            std::vector<uint8_t> interim = answer;
            interim[0] = kAVCInterim;
            DeliverRequestLocked(slot.card, node, kFcpResponseAddress, interim, now);
        }
        DeliverRequestLocked(slot.card, node, kFcpResponseAddress, answer, now + (mInterim ? mInterimDelayUs : 0));
        return RCODE_COMPLETE;
    }
    IOReturn result = kIOReturnSuccess;
    if (IsWrite(request.tcode)) {
        result = target->Write(request.tcode, request.offset, data, request.length);
    } else {
        // A quadlet read's response carries 4 bytes, whatever length was asked for.
        payload.assign(request.tcode == TCODE_READ_QUADLET_REQUEST ? 4 : request.length, 0);
        result = target->Read(request.tcode, request.offset, payload.data(), static_cast<uint32_t>(payload.size()));
    }
    // A node that never answers: the kernel ends the transaction after its split time-out.
    if (result == kIOReturnTimeout)
        return RCODE_CANCELLED;
    if (!RcodeFor(result, &rcode))
        return RCODE_NO_ACK;
    return rcode;
}

int SimFireWireCdev::SendRequestLocked(File& file, void* argument)
{
    const auto& request = *static_cast<const fw_cdev_send_request*>(argument);
    const Slot& slot = mSlots[file.slot];
    // core-cdev.c, ioctl_send_request and init_request: the tcode, the payload the speed allows, and
    // a quadlet write's length.
    if (!IsRequestTcode(request.tcode))
        return Fail(EINVAL);
    if (request.length > kKernelMaxPayload || request.length > (512u << kSpeedCode))
        return Fail(EIO);
    if (request.tcode == TCODE_WRITE_QUADLET_REQUEST && request.length < 4)
        return Fail(EINVAL);
    // The payload is copied in from @data (EFAULT for a bad pointer); the kernel's buffer is also
    // where a read's answer goes.
    std::vector<uint8_t> buffer(request.length, 0);
    if (IsWrite(request.tcode) && request.length > 0) {
        if (!request.data) {
            ADD_FAILURE() << "a write request without its payload";
            return Fail(EFAULT);
        }
        std::memcpy(buffer.data(), UserBytes(request.data), request.length);
    }
    ++mRequests;
    mLargestPayload = std::max(mLargestPayload, request.length);
    const uint64_t now = platform::GetClock().NowUs();
    uint32_t rcode = RCODE_COMPLETE;
    uint32_t length = 0;
    uint64_t answeredAt = now;
    const std::shared_ptr<SimCdevTarget> target = TargetLocked(slot);
    if (mResetOnNextRequest) {
        // firewire-ohci: a packet flushed by a bus reset ends as one sent in a stale generation.
        mResetOnNextRequest = false;
        ResetLocked(slot.card, mResetEventDelayUs);
        rcode = RCODE_GENERATION;
    } else if (request.generation != mCards[slot.card].generation) {
        // The controller refuses a packet for any generation but the current one.
        rcode = RCODE_GENERATION;
    } else if (slot.local || !target) {
        rcode = slot.local ? RCODE_ADDRESS_ERROR : RCODE_NO_ACK;
    } else {
        std::vector<uint8_t> payload;
        rcode = ExecuteLocked(target, slot, request, buffer.data(), payload);
        if (request.tcode == TCODE_READ_BLOCK_REQUEST && mShortenNextRead) {
            // A block read response carries the data_length the node chose, which may be less than asked.
            mShortenNextRead = false;
            payload.resize(std::min<size_t>(payload.size(), mShortReadBytes));
        }
        if (rcode == RCODE_COMPLETE && !payload.empty()) {
            // complete_transaction: the length is the smaller of the one asked for and the one answered.
            length = std::min<uint32_t>(request.length, static_cast<uint32_t>(payload.size()));
            std::copy_n(payload.begin(), length, buffer.begin());
        }
        if (rcode == RCODE_CANCELLED)
            answeredAt = now + kSplitTimeoutUs;
        if (mLoseNextResponse) {
            // core-transaction.c: a transaction whose response never comes ends with RCODE_CANCELLED
            // when the split time-out runs out; here a bus reset took the response.
            mLoseNextResponse = false;
            ResetLocked(slot.card, 0);
            rcode = RCODE_CANCELLED;
            length = 0;
            answeredAt = now + kSplitTimeoutUs;
        }
    }
    file.events.push_back({answeredAt, ResponseBytes(request.closure, rcode, length, buffer)});
    return 0;
}

int SimFireWireCdev::Ioctl(int fd, unsigned long request, void* argument)
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    File* file = FileLocked(fd);
    if (!file)
        return Fail(EBADF);
    // core-cdev.c, fw_device_op_ioctl: ENODEV once the device is shut down; while it is only gone
    // (FW_DEVICE_GONE) every ioctl still works, and requests fail on the bus.
    if (ShutDownLocked(*file))
        return Fail(ENODEV);
    switch (request) {
    case FW_CDEV_IOC_GET_INFO:
        return GetInfoLocked(*file, argument);
    case FW_CDEV_IOC_GET_SPEED:
        return kSpeedCode;
    case FW_CDEV_IOC_SEND_REQUEST:
        return SendRequestLocked(*file, argument);
    case FW_CDEV_IOC_ALLOCATE:
        return AllocateLocked(*file, argument);
    case FW_CDEV_IOC_DEALLOCATE: {
        const uint32_t handle = static_cast<const fw_cdev_deallocate*>(argument)->handle;
        const size_t before = file->ranges.size();
        std::erase_if(file->ranges, [handle](const Range& range) { return range.handle == handle; });
        return file->ranges.size() == before ? Fail(EINVAL) : 0;
    }
    case FW_CDEV_IOC_SEND_RESPONSE: {
        const auto* response = static_cast<const fw_cdev_send_response*>(argument);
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

uint64_t SimFireWireCdev::NextEventLocked(int fd, uint64_t nowUs) const
{
    uint64_t next = 0;
    auto found = mFiles.find(fd);
    if (found == mFiles.end())
        return 0;
    for (const Event& event : found->second.events)
        if (event.readyAtUs > nowUs && (next == 0 || event.readyAtUs < next))
            next = event.readyAtUs;
    // core-cdev.c, fw_device_cdev_remove: the shutdown of a gone device wakes its files' readers.
    const Slot& slot = mSlots[found->second.slot];
    const uint64_t shutdownAt = slot.goneAtUs + kShutdownDelayUs;
    if (slot.gone && !slot.shutDown && shutdownAt > nowUs && (next == 0 || shutdownAt < next))
        next = shutdownAt;
    return next;
}

ssize_t SimFireWireCdev::Read(int fd, void* buffer, size_t size)
{
    platform::Clock& clock = platform::GetClock();
    for (;;) {
        uint64_t waitUs = 0;
        {
            std::lock_guard lock(mMutex);
            SyncLocked();
            File* file = FileLocked(fd);
            if (!file)
                return Fail(EBADF);
            const uint64_t now = clock.NowUs();
            auto due = std::find_if(file->events.begin(), file->events.end(),
                                    [now](const Event& event) { return event.readyAtUs <= now; });
            if (due != file->events.end()) {
                // core-cdev.c, dequeue_event: one event per read; what does not fit is dropped with it.
                const std::vector<uint8_t> bytes = std::move(due->bytes);
                file->events.erase(due);
                const size_t copied = std::min(size, bytes.size());
                std::memcpy(buffer, bytes.data(), copied);
                return static_cast<ssize_t>(copied);
            }
            // core-cdev.c, dequeue_event: queued events are read first; then a shut-down device gives ENODEV.
            if (ShutDownLocked(*file))
                return Fail(ENODEV);
            // read() waits until an event is queued (wait_event_interruptible): in virtual time until
            // the next one; with none to come it would never return.
            const uint64_t next = NextEventLocked(fd, now);
            if (next == 0) {
                ADD_FAILURE() << "read() with no event queued blocks forever; poll first";
                return Fail(EINTR);
            }
            waitUs = next - now;
        }
        clock.SleepUs(waitUs);
    }
}

bool SimFireWireCdev::ReadyLocked(int fd, uint64_t nowUs, short* revents) const
{
    auto found = mFiles.find(fd);
    if (found == mFiles.end()) {
        *revents = POLLNVAL;
        return true;
    }
    // core-cdev.c, fw_device_op_poll: POLLHUP | POLLERR once the device is shut down, POLLIN while
    // events are queued.
    *revents = ShutDownLocked(found->second) ? POLLHUP | POLLERR : 0;
    for (const Event& event : found->second.events)
        if (event.readyAtUs <= nowUs)
            *revents |= POLLIN;
    return *revents != 0;
}

int SimFireWireCdev::Poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    platform::Clock& clock = platform::GetClock();
    const uint64_t deadline = clock.NowUs() + (timeoutMs > 0 ? static_cast<uint64_t>(timeoutMs) * 1000 : 0);
    for (;;) {
        uint64_t next = 0;
        {
            std::lock_guard lock(mMutex);
            SyncLocked();
            const uint64_t now = clock.NowUs();
            int ready = 0;
            for (nfds_t i = 0; i < count; ++i) {
                if (ReadyLocked(fds[i].fd, now, &fds[i].revents))
                    ++ready;
            }
            if (ready > 0 || timeoutMs == 0 || now >= deadline)
                return ready;
            for (nfds_t i = 0; i < count; ++i) {
                const uint64_t event = NextEventLocked(fds[i].fd, now);
                if (event != 0 && (next == 0 || event < next))
                    next = event;
            }
            next = next == 0 || next > deadline ? deadline : next;
            next -= now;
        }
        // Virtual time moves to the next event, or to the end of the wait.
        clock.SleepUs(next);
    }
}

} // namespace platform::linux_backend
