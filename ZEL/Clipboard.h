// A clipboard of typed byte blocks; a flavour is a four-character code chosen by the caller.
#pragma once

#include <cstdint>

constexpr int32_t kClipboardOK = 0;
constexpr int32_t kClipboardNoFlavour = -1;
constexpr int32_t kClipboardError = -2;

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the whole clipboard with one block. Returns kClipboardOK or an error.
    virtual int32_t Put(const void* data, uint32_t size, uint32_t flavour) = 0;
    // 0 when the flavour is not held.
    virtual uint32_t GetSize(uint32_t flavour) = 0;
    // buffer holds GetSize(flavour) bytes. kClipboardNoFlavour when the flavour is not held.
    virtual int32_t Get(void* buffer, uint32_t flavour) = 0;
};

constexpr uint32_t FourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
