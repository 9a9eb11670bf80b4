// What the kernel hands the cdev transport: events read from /dev/fw* (responses, bus resets and
// requests to our FCP range, any of them malformed) while it waits for a transfer or an AV/C answer.
#include "platform/Clock.h"
#include "platform/linux/CdevEvents.h"
#include "platform/linux/CdevNode.h"

#include <linux/firewire-cdev.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

using namespace platform;
using namespace platform::linux_backend;

namespace {

// A device file whose events are the fuzzer's: each is a 16-bit little-endian length and that many bytes.
class FuzzDevice final : public SysCalls {
public:
    FuzzDevice(const uint8_t* data, size_t size)
    {
        while (size >= 2) {
            const size_t length = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
            mEvents.emplace_back(data + 2, data + 2 + length);
            data += 2 + length;
            size -= 2 + length;
        }
    }
    int Open(const char*, int) override { return 3; }
    int Close(int) override { return 0; }
    int Ioctl(int, unsigned long request, void* argument) override
    {
        if (request == FW_CDEV_IOC_GET_INFO) {
            auto* info = static_cast<fw_cdev_get_info*>(argument);
            fw_cdev_event_bus_reset reset{};
            reset.node_id = 0xFFC1;
            reset.local_node_id = 0xFFC0;
            reset.generation = 1;
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(info->bus_reset)), &reset, sizeof reset);
            info->rom_length = 0;
        } else if (request == FW_CDEV_IOC_SEND_REQUEST) {
            mClosure = static_cast<fw_cdev_send_request*>(argument)->closure;
            mSent = true;
        }
        return 0;
    }
    ssize_t Read(int, void* buffer, size_t size) override
    {
        if (mEvents.empty() || !mSent) {
            errno = EAGAIN;
            return -1;
        }
        std::vector<uint8_t> event = std::move(mEvents.front());
        mEvents.pop_front();
        // A response answers the request in flight, so the fuzzer's events get past the wait for it.
        if (event.size() >= sizeof(fw_cdev_event_common)) {
            uint32_t type = 0;
            std::memcpy(&type, event.data() + offsetof(fw_cdev_event_common, type), sizeof type);
            if (type == FW_CDEV_EVENT_RESPONSE)
                std::memcpy(event.data(), &mClosure, sizeof mClosure);
        }
        // An empty event is a read that returns nothing; memcpy may not see its null data.
        const size_t copied = std::min(size, event.size());
        if (copied > 0)
            std::memcpy(buffer, event.data(), copied);
        return static_cast<ssize_t>(copied);
    }
    int Poll(pollfd* fds, nfds_t, int timeoutMs) override
    {
        // The events come once a request is out, as its answer and what follows it.
        if (mSent && !mEvents.empty()) {
            fds[0].revents = POLLIN;
            return 1;
        }
        GetClock().SleepUs(static_cast<uint64_t>(timeoutMs) * 1000);
        return 0;
    }
    std::vector<std::string> FireWireNodes() override { return {"/dev/fw1"}; }

private:
    std::deque<std::vector<uint8_t>> mEvents;
    uint64_t mClosure = 0;
    bool mSent = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    VirtualClock clock;
    ScopedClock useClock(clock);
    FuzzDevice device(data + 1, size - 1);
    std::unique_ptr<CdevNode> node;
    if (CdevNode::Open(device, "/dev/fw1", node) != kIOReturnSuccess)
        return 0;
    if (data[0] & 1) {
        static const uint8_t command[] = {0x01, 0xFF, 0x00, 0x0C, 0x0A, 0x7E, 0x03, 0x01, 0, 0, 0, 84, 0, 0, 0, 0};
        uint8_t response[64];
        uint32_t length = sizeof response;
        node->ExecuteAVC(command, sizeof command, response, &length);
    } else {
        uint8_t quadlet[4];
        node->Transaction(TCODE_READ_QUADLET_REQUEST, 0x000100000150ull, quadlet, sizeof quadlet, {});
    }
    // Every event on its own, as the parser sees it.
    ParseCdevEvent(data, size);
    return 0;
}
