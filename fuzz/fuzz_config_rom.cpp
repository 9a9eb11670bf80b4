// The device's configuration ROM and bus state as FW_CDEV_IOC_GET_INFO hands them over, and the speed
// GET_SPEED reports: any ROM of up to 1 KiB, any bus reset record. The GUID is the bus information
// block's when the ROM holds it, and no block transfer asks for more than the payload the node takes,
// also after a refusal in an old generation has the node read its state again.
#include "platform/Clock.h"
#include "platform/linux/CdevNode.h"
#include "tests/support/ByteSource.h"

#include <linux/firewire-cdev.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <vector>

using namespace platform::linux_backend;

namespace {

// IEEE 1212 allows a configuration ROM of 1 KiB; the kernel hands out what the node has.
constexpr size_t kRomBytes = 1024;
constexpr uint32_t kMaxBlock = 3 * 4096;
constexpr uint32_t kRcodeComplete = 0;    // firewire-constants.h RCODE_COMPLETE
constexpr uint32_t kRcodeGeneration = 0x13;   // RCODE_GENERATION: sent in a generation that is over

uint32_t HostWord(const std::vector<uint8_t>& rom, size_t quadlet)
{
    uint32_t word = 0;
    std::memcpy(&word, rom.data() + 4 * quadlet, sizeof word);
    return word;
}

// The character device as linux/firewire-cdev.h describes it, with every answer from the input.
class RomDevice final : public SysCalls {
public:
    explicit RomDevice(fuzzing::ByteSource& in) : mIn(in) {}

    // What the last GET_INFO handed over: the ROM's quadlets in host order (as the kernel keeps them).
    std::vector<uint8_t> rom;
    uint32_t payloadLimit = 4096;   // the largest request the node takes, from the last ROM and speed
    std::vector<uint32_t> lengths;  // of every request sent

    int Open(const char*, int) override { return 3; }
    int Close(int) override { return 0; }
    int Ioctl(int, unsigned long request, void* argument) override
    {
        switch (request) {
        case FW_CDEV_IOC_GET_INFO:
            return GetInfo(*static_cast<fw_cdev_get_info*>(argument));
        case FW_CDEV_IOC_GET_SPEED: {
            // The ioctl's return value is the speed code: SCODE_100 (0) to SCODE_3200 (5); the device's
            // speed stays while it is open.
            if (mSpeed < 0)
                mSpeed = mIn.Byte() % 6;
            return mSpeed;
        }
        case FW_CDEV_IOC_SEND_REQUEST: {
            const auto* send = static_cast<const fw_cdev_send_request*>(argument);
            lengths.push_back(send->length);
            if (send->length == 0 || send->length > payloadLimit)
                __builtin_trap();
            Answer(*send);
            return 0;
        }
        default:
            return 0;
        }
    }
    ssize_t Read(int, void* buffer, size_t size) override
    {
        if (mEvents.empty()) {
            errno = EAGAIN;
            return -1;
        }
        const std::vector<uint8_t> event = std::move(mEvents.front());
        mEvents.pop_front();
        const size_t copied = std::min(size, event.size());
        std::memcpy(buffer, event.data(), copied);
        return static_cast<ssize_t>(copied);
    }
    int Poll(pollfd* fds, nfds_t, int timeoutMs) override
    {
        if (!mEvents.empty()) {
            fds[0].revents = POLLIN;
            return 1;
        }
        platform::GetClock().SleepUs(static_cast<uint64_t>(timeoutMs) * 1000);
        fds[0].revents = 0;
        return 0;
    }
    std::vector<std::string> FireWireNodes() override { return {"/dev/fw1"}; }

private:
    // "up to rom_length bytes of Configuration ROM will be copied ...; rom_length is updated with the
    // actual length"; "bus_reset: ... the current state of the bus".
    // An open device keeps its ROM: the kernel reads it again after a bus reset, and a device whose ROM
    // changed is another device, whose old file then fails (ENODEV).
    int GetInfo(fw_cdev_get_info& info)
    {
        if (!mRomRead) {
            rom.assign(4 * (mIn.Byte() % (kRomBytes / 4 + 1)), 0);
            mIn.Take(rom.data(), rom.size());
            mRomRead = true;
        }
        const size_t quadlets = rom.size() / 4;
        const size_t copied = std::min<size_t>(info.rom_length, rom.size());
        if (info.rom && copied)
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info.rom)), rom.data(), copied);
        info.rom_length = static_cast<uint32_t>(rom.size());
        info.version = 5;
        if (info.bus_reset) {
            fw_cdev_event_bus_reset reset{};
            reset.type = FW_CDEV_EVENT_BUS_RESET;
            reset.node_id = 0xFFC0 | (mIn.Byte() & 0x3F);
            reset.local_node_id = 0xFFC0;
            reset.generation = ++mGeneration;
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info.bus_reset)), &reset, sizeof reset);
        }
        // The bus information block's max_rec (bits 12-15 of its third quadlet): payloads of up to
        // 2^(max_rec + 1) bytes; 0 and the reserved codes say nothing.
        payloadLimit = 4096;
        if (quadlets > 2) {
            const uint32_t maxRec = (HostWord(rom, 2) >> 12) & 0xF;
            if (maxRec >= 1 && maxRec <= 11)
                payloadLimit = 2u << maxRec;
        }
        return 0;
    }

    // The request's response event; now and then a refusal because the generation is over, which
    // sends the node back to GET_INFO.
    void Answer(const fw_cdev_send_request& send)
    {
        const uint8_t pick = mIn.Byte();
        const bool read = send.tcode == TCODE_READ_BLOCK_REQUEST || send.tcode == TCODE_READ_QUADLET_REQUEST;
        const uint32_t payload = read && pick < 224 ? send.length : 0;
        std::vector<uint8_t> event(offsetof(fw_cdev_event_response, data) + payload, 0);
        fw_cdev_event_response response{};
        response.closure = send.closure;
        response.type = FW_CDEV_EVENT_RESPONSE;
        response.rcode = pick >= 240 ? kRcodeGeneration : kRcodeComplete;
        response.length = payload;
        std::memcpy(event.data(), &response, offsetof(fw_cdev_event_response, data));
        mEvents.push_back(std::move(event));
    }

    fuzzing::ByteSource& mIn;
    std::deque<std::vector<uint8_t>> mEvents;
    uint32_t mGeneration = 0;
    int mSpeed = -1;
    bool mRomRead = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    fuzzing::ByteSource in(data, size);
    RomDevice device(in);
    std::unique_ptr<CdevNode> node;
    if (CdevNode::Open(device, "/dev/fw1", node) != kIOReturnSuccess)
        return 0;
    // The GUID is quadlets 3 and 4 of the bus information block, high word first.
    const std::vector<uint8_t>& rom = device.rom;
    const uint64_t guid = rom.size() >= 20 ? static_cast<uint64_t>(HostWord(rom, 3)) << 32 | HostWord(rom, 4) : 0;
    const uint32_t payload = node->MaxPayload();
    if (node->Guid() != guid || payload == 0 || (payload & (payload - 1)) != 0 || payload > device.payloadLimit)
        __builtin_trap();

    // Blocks of any length, read or written, split into payloads the node takes.
    const uint32_t length = (static_cast<uint32_t>(in.Byte()) << 8 | in.Byte()) % (kMaxBlock + 1);
    std::vector<uint8_t> block(length, 0x5A);
    const bool write = in.Byte() & 1;
    const IOReturn result = write ? node->WriteBlock(0xFFFFC8021040ull, block.data(), length, {})
                                  : node->ReadBlock(0xFFFFC8020000ull, block.data(), length, {});
    uint64_t sent = 0;
    for (uint32_t each : device.lengths)
        sent += each;
    if (result == kIOReturnSuccess && sent < length)
        __builtin_trap();
    return 0;
}
