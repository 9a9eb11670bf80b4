// The boot-information block as the unit's quadlet reads deliver it when the command layer attaches: a
// whole block is kept word for word in its little-endian reading; a block cut short leaves the layer
// detached and the next attach starts over.
#include "protocol/BootLoaderMap.h"
#include "tests/support/FuzzedUnit.h"
#include "unit/AVCIO.h"
#include "unit/kvAVC.h"

#include <cstddef>
#include <cstdint>

namespace {

using bootloader::kAddressHi;
using bootloader::kBootInfoAddress;
using bootloader::kBootInfoSize;

// Serves the block from the input's bytes; a word past their end fails, as a unit that went away would.
// The first byte says which of the probe's transfers the unit accepts.
class BootBlockBus final : public platform::FireWireAudio {
public:
    BootBlockBus(const uint8_t* block, size_t size, uint8_t kinds) : mBlock(block), mSize(size), mKinds(kinds) {}

    IOReturn Open(uint64_t, uint32_t, platform::FWAConnectionRef* connection) override
    {
        *connection = 1;
        return kIOReturnSuccess;
    }
    IOReturn Close(platform::FWAConnectionRef) override { return kIOReturnSuccess; }
    IOReturn ReadQuadlet(platform::FWAConnectionRef, const platform::FWAddress& address, uint32_t* value) override
    {
        if (address.addressHi != bootloader::kAddressHi) {
            if (!(mKinds & 1))
                return kIOReturnError;
            *value = 0;
            return kIOReturnSuccess;
        }
        const uint32_t at = address.addressLo - bootloader::kBootInfoAddress;
        if (at % 4 != 0 || at >= bootloader::kBootInfoSize || at + 4 > mSize)
            return mKinds & 8 ? kIOReturnDeviceRemoved : kIOReturnError;
        // The bus carries the quadlet big-endian: the number has the lowest address's byte on top.
        *value = static_cast<uint32_t>(mBlock[at]) << 24 | static_cast<uint32_t>(mBlock[at + 1]) << 16 |
                 static_cast<uint32_t>(mBlock[at + 2]) << 8 | mBlock[at + 3];
        return kIOReturnSuccess;
    }
    IOReturn WriteQuadlet(platform::FWAConnectionRef, const platform::FWAddress&, uint32_t) override
    {
        return mKinds & 2 ? kIOReturnSuccess : kIOReturnError;
    }
    IOReturn WriteBlock(platform::FWAConnectionRef, const platform::FWAddress&, uint32_t, const uint8_t*) override
    {
        return mKinds & 4 ? kIOReturnSuccess : kIOReturnError;
    }
    IOReturn ExecuteAVC(platform::FWAConnectionRef, const uint8_t*, uint32_t, uint8_t*, uint32_t* length) override
    {
        *length = 0;
        return kIOReturnError;
    }

private:
    const uint8_t* mBlock;
    size_t mSize;
    uint8_t mKinds;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::UseVirtualTime();
    if (size < 1)
        return 0;
    BootBlockBus bus(data + 1, size - 1, data[0]);
    platform::ScopedFireWireAudio scoped(bus);
    AVCIO* device = new AVCIO(1, 1);
    kvAVC avc;
    const int result = avc.Open(device);
    const bool whole = size - 1 >= bootloader::kBootInfoSize;
    if ((result == 0) != whole || avc.mValid != whole)
        __builtin_trap();
    if (whole) {
        for (uint32_t i = 0; i < bootloader::kBootInfoWords; ++i) {
            const uint8_t* word = data + 1 + 4 * i;
            const uint32_t expected = word[0] | static_cast<uint32_t>(word[1]) << 8 |
                                      static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
            if (avc.mBootInfo[i] != expected)
                __builtin_trap();
        }
        // Attached: a second attach with the same connection costs nothing and changes nothing.
        if (avc.Open(device) != 0)
            __builtin_trap();
    } else if (avc.Open(device) == 0) {
        __builtin_trap();
    }
    avc.Close();
    device->Release();
    return 0;
}
