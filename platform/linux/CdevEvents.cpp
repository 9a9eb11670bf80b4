#include "platform/linux/CdevEvents.h"

#include "protocol/AvcFrame.h"

#include <linux/firewire-cdev.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform::linux_backend {

namespace {

using namespace UnitRegisters;

// Events are read into an aligned buffer, but the parser must not rely on it.
template <typename T>
T Load(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The fixed part of an event with a data[] member: the bytes before data[], which is all an event
// with no payload is sure to hold.
template <typename T>
T LoadHead(const uint8_t* bytes)
{
    T value{};
    std::memcpy(&value, bytes, offsetof(T, data));
    return value;
}

// The payload starts at the struct's data[] member, not where the struct ends:
// fw_cdev_event_response is 24 bytes on x86_64 but its data[] is at byte 20. The kernel queues
// sizeof + length bytes from the struct's start, and for a payload of at most 4 bytes a second copy
// after the struct besides, which is not read here.
template <typename Struct>
bool Payload(const uint8_t* bytes, size_t size, uint32_t length, CdevEvent& event)
{
    constexpr size_t start = offsetof(Struct, data);
    if (size < start || length > size - start)
        return false;
    event.data = bytes + start;
    event.length = length;
    return true;
}

} // namespace

CdevEvent ParseCdevEvent(const uint8_t* bytes, size_t size)
{
    CdevEvent event;
    if (!bytes || size < sizeof(fw_cdev_event_common))
        return event;
    const auto common = Load<fw_cdev_event_common>(bytes);
    event.closure = common.closure;
    switch (common.type) {
    case FW_CDEV_EVENT_BUS_RESET: {
        if (size < sizeof(fw_cdev_event_bus_reset))
            return event;
        const auto reset = Load<fw_cdev_event_bus_reset>(bytes);
        event.nodeId = reset.node_id;
        event.localNodeId = reset.local_node_id;
        event.generation = reset.generation;
        event.kind = CdevEventKind::BusReset;
        return event;
    }
    case FW_CDEV_EVENT_RESPONSE: {
        if (size < offsetof(fw_cdev_event_response, data))
            return event;
        const auto response = LoadHead<fw_cdev_event_response>(bytes);
        if (!Payload<fw_cdev_event_response>(bytes, size, response.length, event))
            return event;
        event.rcode = response.rcode;
        event.kind = CdevEventKind::Response;
        return event;
    }
    case FW_CDEV_EVENT_REQUEST: {
        if (size < offsetof(fw_cdev_event_request, data))
            return event;
        const auto request = LoadHead<fw_cdev_event_request>(bytes);
        if (!Payload<fw_cdev_event_request>(bytes, size, request.length, event))
            return event;
        event.tcode = request.tcode;
        event.offset = request.offset;
        event.handle = request.handle;
        event.kind = CdevEventKind::Request;
        return event;
    }
    case FW_CDEV_EVENT_REQUEST2: {
        if (size < offsetof(fw_cdev_event_request2, data))
            return event;
        const auto request = LoadHead<fw_cdev_event_request2>(bytes);
        if (!Payload<fw_cdev_event_request2>(bytes, size, request.length, event))
            return event;
        event.tcode = request.tcode;
        event.offset = request.offset;
        event.sourceNodeId = request.source_node_id;
        event.card = request.card;
        event.generation = request.generation;
        event.hasSource = true;
        event.handle = request.handle;
        event.kind = CdevEventKind::Request;
        return event;
    }
    default:
        event.kind = CdevEventKind::Other;
        return event;
    }
}

IOReturn IOReturnFromRcode(uint32_t rcode)
{
    switch (rcode) {
    case RCODE_COMPLETE:
        return kIOReturnSuccess;
    case RCODE_BUSY:
        return kIOReturnBusy;
    case RCODE_GENERATION:
        return kIOReturnBusGeneration;
    // No response within the split time-out, or no acknowledgement at all.
    case RCODE_CANCELLED:
    case RCODE_NO_ACK:
        return kIOReturnTimeout;
    default:
        return kIOReturnError;
    }
}

IOReturn IOReturnFromErrno(int error)
{
    switch (error) {
    case ENODEV:
    case ENOENT:
    case ENXIO:
        return kIOReturnDeviceRemoved;
    case EACCES:
    case EPERM:
        return kIOReturnNotPermitted;
    case EBUSY:
    case EAGAIN:
        return kIOReturnBusy;
    case ETIMEDOUT:
        return kIOReturnTimeout;
    default:
        return kIOReturnError;
    }
}

bool FcpAnswers(const uint8_t* command, uint32_t commandLength, const uint8_t* response, uint32_t responseLength)
{
    if (!command || !response || commandLength < kAVCCommonHeaderBytes || responseLength < kAVCCommonHeaderBytes)
        return false;
    if (response[0] < kAVCFirstResponseCode || response[kAVCSubunitOffset] != command[kAVCSubunitOffset] ||
        response[kAVCOpcodeOffset] != command[kAVCOpcodeOffset])
        return false;
    if (command[kAVCOpcodeOffset] != kAVCOpcodeVendorDependent || commandLength < kAVCVendorHeaderBytes)
        return true;
    return responseLength >= kAVCVendorHeaderBytes &&
           std::memcmp(command + kAVCCompanyOffset, response + kAVCCompanyOffset,
                       kAVCVendorHeaderBytes - kAVCCompanyOffset) == 0;
}

} // namespace platform::linux_backend
