// What the FireWire character device hands back: its events decoded with every length checked,
// the mapping of its response codes and errno values to IOReturn, and the FCP frame rules.
#pragma once
#include "platform/IOReturn.h"

#include <cstddef>
#include <cstdint>

namespace platform::linux_backend {

// The ABI version we implement: request events carry the source node and generation.
constexpr uint32_t kCdevAbiVersion = 4;

enum class CdevEventKind { Invalid, BusReset, Response, Request, Other };

// One event, its payload pointing into the buffer it was read into.
struct CdevEvent {
    CdevEventKind kind = CdevEventKind::Invalid;
    uint64_t closure = 0;
    // BusReset
    uint32_t nodeId = 0;
    uint32_t localNodeId = 0;
    uint32_t generation = 0;
    // Response
    uint32_t rcode = 0;
    // Request
    uint32_t tcode = 0;
    uint64_t offset = 0;
    uint32_t sourceNodeId = 0;
    uint32_t card = 0;        // the controller the request came in on
    bool hasSource = false;   // old-style request events lack the source node, card and generation
    uint32_t handle = 0;
    // Response and Request
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// Decodes `size` bytes read from the device; Invalid when they are too short for their type or
// claim more payload than they hold.
CdevEvent ParseCdevEvent(const uint8_t* bytes, size_t size);

IOReturn IOReturnFromRcode(uint32_t rcode);
IOReturn IOReturnFromErrno(int error);

// Whether an incoming FCP frame answers `command`: same subunit and opcode, and for vendor-dependent
// commands the same company ID. Responses carry a response code (>= 8) in byte 0.
bool FcpAnswers(const uint8_t* command, uint32_t commandLength, const uint8_t* response, uint32_t responseLength);

// Node ids compare by their physical id: the bus number part is the local bus for every node we see.
// They are numbered per controller (card) and anew at every bus reset.
constexpr bool SameNode(uint32_t a, uint32_t b)
{
    return (a & 0x3F) == (b & 0x3F);
}

} // namespace platform::linux_backend
