/*
 * Carries AV/C commands, quadlets and blocks to one FireWire unit. Each public transfer wraps its
 * bus call in a lambda and hands it to Transfer, which opens the connection if needed, holds the
 * mutex and repeats the call after a time-out or busy answer. Responses that the caller does not
 * want go to a shared buffer or, while that is null, to one on the stack.
 */
#include "unit/AVCIO.h"

#include "platform/Clock.h"
#include "protocol/Registers.h"
#include "unit/DebugLog.h"

#include <algorithm>

uint8_t* g_AVCResponseBuffer = nullptr;

void AllocateAVCResponseBuffer()
{
    // A second call keeps the existing buffer; the trailing () zeroes a new one.
    if (!g_AVCResponseBuffer)
        g_AVCResponseBuffer = new uint8_t[kAVCResponseBufferBytes]();
}

void FreeAVCResponseBuffer()
{
    delete[] g_AVCResponseBuffer;
    // Null makes a second free harmless and sends ExecuteAVC back to its own buffer.
    g_AVCResponseBuffer = nullptr;
}

namespace {

platform::FWAddress Address(uint32_t addressLo, uint32_t addressHi)
{
    return platform::FWAddress{0, static_cast<uint16_t>(addressHi & 0xFFFF), addressLo};
}

bool IsWorthRetrying(int result)
{
    return result == kIOReturnTimeout || result == kIOReturnBusy;
}

} // namespace

AVCIO::AVCIO(const uint32_t& nodeId, uint64_t guid) : mNodeID(nodeId), mGUID(guid)
{
    // The result of Open is not needed here: mRef shows whether it worked, and Transfer tries
    // again.
    if (mNodeID != 0)
        platform::GetFireWireAudio().Open(mGUID, mNodeID, &mRef);
}

AVCIO::~AVCIO()
{
    platform::GetFireWireAudio().Close(mRef);
    mRef = platform::kNoFWAConnection;
}

template <typename Attempt>
int AVCIO::Transfer(const char* what, Attempt attempt)
{
    platform::FireWireAudio& bus = platform::GetFireWireAudio();
    if (mRef == platform::kNoFWAConnection && mNodeID != 0)
        bus.Open(mGUID, mNodeID, &mRef);
    if (mRef == platform::kNoFWAConnection)
        return kNoConnection;

    // The lock is held through the waits too, so another thread's transfer can be kept out for 3 x
    // 600 ms plus the attempts themselves.
    std::lock_guard<std::mutex> lock(mMutex);
    int result = 0;
    for (int i = 1; i <= kAttempts; ++i) {
        result = attempt(bus);
        DebugLog::Trace("AVCIO::%s attempt %d: 0x%08X\n", what, i, static_cast<unsigned>(result));
        if (!IsWorthRetrying(result))
            break;
        // The unit answers busy while it is still working on the previous request; give it time,
        // also after the last attempt so the next transfer does not meet the same state.
        platform::GetClock().SleepUs(kRetryWaitUs);
    }
    return result;
}

int AVCIO::ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength)
{
    uint8_t ownBuffer[kAVCResponseBufferBytes];
    uint32_t capacity = responseLength ? *responseLength : length;
    if (!response) {
        // The shared buffer is smaller than the longest command; never let a response run past it.
        response = g_AVCResponseBuffer ? g_AVCResponseBuffer : ownBuffer;
        capacity = std::min(capacity, kAVCResponseBufferBytes);
    }
    uint32_t stored = 0;
    const int result = Transfer("ExecuteAVC", [&](platform::FireWireAudio& bus) {
        // The bus call overwrites stored, so each attempt must start again from the full capacity.
        stored = capacity;
        return bus.ExecuteAVC(mRef, command, length, response, &stored);
    });
    // After a failure the caller gets length 0, so leftover bytes are not taken for a response.
    if (responseLength)
        *responseLength = result == 0 ? stored : 0;
    return result;
}

int AVCIO::ReadQuadlet(uint32_t addressLo, uint32_t addressHi, uint32_t* value)
{
    if (!value)
        return kIOReturnError;
    return Transfer("ReadQuadlet", [&](platform::FireWireAudio& bus) {
        const IOReturn result = bus.ReadQuadlet(mRef, Address(addressLo, addressHi), value);
        *value = UnitRegisters::ReverseBytes(*value);
        return result;
    });
}

int AVCIO::WriteQuadlet(uint32_t addressLo, uint32_t addressHi, uint32_t value)
{
    // The value is reversed on its way out, so 0x11223344 is passed to the bus as 0x44332211.
    return Transfer("WriteQuadlet", [&](platform::FireWireAudio& bus) {
        return bus.WriteQuadlet(mRef, Address(addressLo, addressHi), UnitRegisters::ReverseBytes(value));
    });
}

int AVCIO::WriteBlock(uint32_t addressLo, uint32_t addressHi, const uint8_t* data, const uint32_t* length)
{
    return Transfer("WriteBlock", [&](platform::FireWireAudio& bus) {
        // length is read without a test, so it must not be null.
        return bus.WriteBlock(mRef, Address(addressLo, addressHi), *length, data);
    });
}
