/*
 * Adapts the simulated unit and the simulated boot loader to one request interface, so a caller
 * can serve either without knowing which it has. Each read or write has its bus offset split into
 * a high and a low part, then goes on to the simulated object. The unit's adapter tells quadlets
 * from blocks and answers commands; the boot loader's treats every transfer alike and refuses
 * commands.
 */
#include "tests/support/SimCdevTargets.h"

#include "protocol/Registers.h"
#include "sim/SimBootLoader.h"
#include "sim/SimUnit.h"

#include <linux/firewire-constants.h>

namespace platform::linux_backend {

namespace {

constexpr uint32_t kUnitAnswerCapacity = 512;

// Bits 32 to 47; the cast drops anything above. 0xFFFFF0000B00 gives 0xFFFF here and 0xF0000B00
// from Low.
uint16_t High(uint64_t offset)
{
    return static_cast<uint16_t>(offset >> 32);
}

uint32_t Low(uint64_t offset)
{
    return static_cast<uint32_t>(offset);
}

class UnitTarget final : public SimCdevTarget {
public:
    explicit UnitTarget(std::shared_ptr<sim::SimUnit> unit) : mUnit(std::move(unit)) {}
    uint32_t NodeId() const override { return mUnit->NodeId(); }
    uint64_t Guid() const override { return mUnit->Guid(); }
    IOReturn Read(uint32_t tcode, uint64_t offset, uint8_t* data, uint32_t length) override
    {
        // The unit takes a quadlet as a number, not as bus bytes, hence the big-endian conversion.
        // A quadlet code with another length falls through to the block call.
        if (tcode == TCODE_READ_QUADLET_REQUEST && length == 4) {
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
        answer.assign(kUnitAnswerCapacity, 0);
        // In: the room in the answer buffer. Out: the bytes the unit stored, to which the answer
        // is then cut; a failed command leaves it empty.
        uint32_t stored = kUnitAnswerCapacity;
        const IOReturn result = mUnit->ExecuteAVC(command, length, answer.data(), &stored);
        answer.resize(result == kIOReturnSuccess ? stored : 0);
        return result;
    }

private:
    std::shared_ptr<sim::SimUnit> mUnit;
};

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
        uint32_t moved = length;
        const IOReturn result = mLoader->Read({0, High(offset), Low(offset)}, data, moved);
        // The interface returns no count, so a short transfer must not pass as success: 512 bytes
        // asked and 256 moved gives kIOReturnError. A failure keeps its own code.
        return result == kIOReturnSuccess && moved != length ? kIOReturnError : result;
    }
    IOReturn Write(uint32_t /*tcode*/, uint64_t offset, const uint8_t* data, uint32_t length) override
    {
        uint32_t moved = length;
        const IOReturn result = mLoader->Write({0, High(offset), Low(offset)}, data, moved);
        return result == kIOReturnSuccess && moved != length ? kIOReturnError : result;
    }
    IOReturn Command(const uint8_t*, uint32_t, std::vector<uint8_t>&) override { return kIOReturnError; }

private:
    std::shared_ptr<sim::SimBootLoader> mLoader;
    // Supplied by the caller and fixed for the target's life, unlike the unit's, which is asked
    // for each time.
    uint32_t mNodeId;
};

} // namespace

std::shared_ptr<SimCdevTarget> MakeUnitTarget(std::shared_ptr<sim::SimUnit> unit)
{
    return std::make_shared<UnitTarget>(std::move(unit));
}

std::shared_ptr<SimCdevTarget> MakeBootLoaderTarget(std::shared_ptr<sim::SimBootLoader> loader, uint32_t nodeId)
{
    return std::make_shared<BootLoaderTarget>(std::move(loader), nodeId);
}

} // namespace platform::linux_backend
