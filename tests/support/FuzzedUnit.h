// What the unit says, taken from the fuzzer's bytes: the results and data of the transfers a target makes.
// Shared by the transport and whole-stack targets; header-only so each target stays one source file.
#pragma once
#include "platform/Clock.h"
#include "platform/FireWireAudio.h"
#include "protocol/AvcFrame.h"
#include "protocol/Registers.h"
#include "sim/SimScenario.h"
#include "tests/support/ByteSource.h"
#include "unit/CoeffValue.h"
#include "unit/DebugLog.h"
#include "unit/kvAVC.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzing {

// Once per process: the transfers' retry waits pass in virtual time, and the debug log writes nothing.
inline platform::VirtualClock& UseVirtualTime()
{
    static platform::VirtualClock clock;
    static const bool installed = [] {
        platform::SetClock(&clock);
        DebugLog::SetMode(DebugLog::kOff);
        return true;
    }();
    (void)installed;
    return clock;
}

// A simulated unit from one byte: the low bit chooses XL (0) or SL, the next bits one of its sample rates.
inline platform::sim::SimScenario::Unit PickedUnit(uint8_t pick, uint16_t serial)
{
    platform::sim::SimScenario::Unit unit;
    unit.serial = serial;
    unit.xl = !(pick & 1);
    unit.rate = UnitRegisters::kSampleRates[(pick >> 1) % UnitRegisters::kSampleRates.size()];
    return unit;
}

// A transfer's result: mostly success, else each code the callers tell apart, or any number at all.
inline IOReturn Result(ByteSource& in)
{
    static constexpr IOReturn kCodes[] = {kIOReturnTimeout, kIOReturnBusy, kIOReturnError, kIOReturnDeviceRemoved,
                                          kIOReturnBusGeneration, -1};
    const uint8_t pick = in.Byte();
    if (pick < 160)
        return kIOReturnSuccess;
    if (pick < 160 + 6 * 15)
        return kCodes[(pick - 160) / 15];
    return static_cast<IOReturn>(in.Word());
}

// An AV/C answer to `command` in `response` (capacity *length in, stored length out): usually the command
// echoed with another type byte and perhaps a byte changed, at times any bytes at all.
inline void Answer(ByteSource& in, const uint8_t* command, uint32_t commandLength, uint8_t* response,
                   uint32_t* length)
{
    const uint32_t capacity = *length;
    const uint8_t mode = in.Byte();
    if (mode < 192) {
        const uint32_t n = std::min(capacity, commandLength);
        std::memcpy(response, command, n);
        if (n > 0)
            response[0] = mode & 1 ? in.Byte() : (command[0] == UnitRegisters::kAVCControl ? UnitRegisters::kAVCAccepted
                                                                                           : UnitRegisters::kAVCStable);
        if (mode & 2 && n > 0)
            response[in.Byte() % n] ^= in.Byte();
        // Values of a read come from the input.
        for (uint32_t at = UnitRegisters::kAVCHeaderBytes + 4; at + 4 <= n && mode & 4; at += UnitRegisters::kPairBytes) {
            const uint32_t value = in.Word();
            response[at] = static_cast<uint8_t>(value >> 24);
            response[at + 1] = static_cast<uint8_t>(value >> 16);
            response[at + 2] = static_cast<uint8_t>(value >> 8);
            response[at + 3] = static_cast<uint8_t>(value);
        }
        *length = mode & 8 ? std::min<uint32_t>(n, in.Byte()) : n;
        return;
    }
    *length = static_cast<uint32_t>(in.Take(response, std::min<uint32_t>(capacity, in.Byte())));
}

// A bus whose every answer comes from the input: one unit, any node id opens.
class FuzzedBus final : public platform::FireWireAudio {
public:
    explicit FuzzedBus(ByteSource& in) : mIn(in) {}

    IOReturn Open(uint64_t, uint32_t, platform::FWAConnectionRef* connection) override
    {
        const IOReturn result = Result(mIn);
        if (result == kIOReturnSuccess)
            *connection = 1;
        return result;
    }
    IOReturn Close(platform::FWAConnectionRef) override { return kIOReturnSuccess; }
    IOReturn ReadQuadlet(platform::FWAConnectionRef, const platform::FWAddress&, uint32_t* value) override
    {
        const IOReturn result = Result(mIn);
        if (result == kIOReturnSuccess)
            *value = mIn.Word();
        return result;
    }
    IOReturn WriteQuadlet(platform::FWAConnectionRef, const platform::FWAddress&, uint32_t) override
    {
        return Result(mIn);
    }
    IOReturn WriteBlock(platform::FWAConnectionRef, const platform::FWAddress&, uint32_t, const uint8_t*) override
    {
        return Result(mIn);
    }
    IOReturn ExecuteAVC(platform::FWAConnectionRef, const uint8_t* command, uint32_t commandLength,
                        uint8_t* response, uint32_t* responseLength) override
    {
        const IOReturn result = Result(mIn);
        if (result == kIOReturnSuccess)
            Answer(mIn, command, commandLength, response, responseLength);
        return result;
    }

private:
    ByteSource& mIn;
};

// One list of `count` coefficients with numbers from the input, read (op bit 7) or written through `avc`.
// The numbers never change; the values change only through a read that succeeded. Returns the result;
// `after`, when given, receives the list as the transfer left it.
inline int TransferList(ByteSource& in, kvAVC& avc, uint8_t op, uint32_t count,
                        std::vector<CoeffValue>* after = nullptr)
{
    std::vector<CoeffValue> pairs(count);
    for (uint32_t i = 0; i < count; ++i)
        pairs[i] = CoeffValue{in.Byte() % UnitRegisters::kCoeffCount, 0xA5A5A5A5u + i};
    const std::vector<CoeffValue> before = pairs;
    const bool read = op & 0x80;
    const int result = read ? avc.GetValues(pairs.data(), count) : avc.SetValues(pairs.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
        if (pairs[i].id != before[i].id)
            __builtin_trap();
        if ((!read || result != 0) && pairs[i].value != before[i].value)
            __builtin_trap();
    }
    if (after)
        *after = pairs;
    return result;
}

} // namespace fuzzing
