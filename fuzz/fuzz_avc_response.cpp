// The unit's answers to AV/C coefficient-list commands: whatever comes back, a read either fills in the
// values asked for or leaves every pair as it was, and a write never touches the caller's list. A read
// that succeeds gives each pair the value the unit's final answer carries for that very coefficient:
// the answer is the status command's (the list asked for, in order), STABLE, long enough for every
// pair, and names each pair's coefficient where the command did.
#include "tests/support/FuzzedUnit.h"
#include "unit/AVCIO.h"
#include "unit/kvAVC.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// AV/C (TA Document 2004006, AV/C Digital Interface Command Set): the first byte of a command is its
// type, of a response its code; a STATUS command's answer with the data asked for is STABLE.
constexpr uint8_t kStatus = 0x01;
constexpr uint8_t kStable = 0x0C;
// The coefficient-list frame: eight bytes of header, the count in byte 7, then per pair the
// coefficient number and the value, each four bytes big-endian.
constexpr size_t kHeader = 8;
constexpr size_t kPair = 8;

uint32_t Be32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

struct AvcCall {
    IOReturn result = kIOReturnSuccess;
    std::vector<uint8_t> command;
    std::vector<uint8_t> response;   // as stored, cut to the length the bus gave
};

// The input's bus, with each AV/C exchange kept as the unit answered it.
class RecordingBus final : public platform::FireWireAudio {
public:
    explicit RecordingBus(fuzzing::ByteSource& in) : mBus(in) {}

    std::vector<AvcCall> calls;

    IOReturn Open(uint64_t guid, uint32_t nodeId, platform::FWAConnectionRef* connection) override
    {
        return mBus.Open(guid, nodeId, connection);
    }
    IOReturn Close(platform::FWAConnectionRef connection) override { return mBus.Close(connection); }
    IOReturn ReadQuadlet(platform::FWAConnectionRef connection, const platform::FWAddress& address,
                         uint32_t* value) override
    {
        return mBus.ReadQuadlet(connection, address, value);
    }
    IOReturn WriteQuadlet(platform::FWAConnectionRef connection, const platform::FWAddress& address,
                          uint32_t value) override
    {
        return mBus.WriteQuadlet(connection, address, value);
    }
    IOReturn WriteBlock(platform::FWAConnectionRef connection, const platform::FWAddress& address, uint32_t length,
                        const uint8_t* data) override
    {
        return mBus.WriteBlock(connection, address, length, data);
    }
    IOReturn ExecuteAVC(platform::FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                        uint8_t* response, uint32_t* responseLength) override
    {
        AvcCall call;
        call.command.assign(command, command + commandLength);
        call.result = mBus.ExecuteAVC(connection, command, commandLength, response, responseLength);
        if (call.result == kIOReturnSuccess)
            call.response.assign(response, response + *responseLength);
        calls.push_back(call);
        return call.result;
    }

private:
    fuzzing::FuzzedBus mBus;
};

// A read that succeeded: the last exchange carried it, and each pair holds its coefficient's value.
void CheckRead(const std::vector<CoeffValue>& pairs, const std::vector<AvcCall>& calls)
{
    if (calls.empty() || calls.back().result != kIOReturnSuccess)
        __builtin_trap();
    const std::vector<uint8_t>& command = calls.back().command;
    const std::vector<uint8_t>& response = calls.back().response;
    const size_t length = kHeader + kPair * pairs.size();
    if (command.size() != length || command[0] != kStatus || command[7] != (pairs.size() & 0xFF))
        __builtin_trap();
    if (response.size() < length || response[0] != kStable)
        __builtin_trap();
    for (size_t i = 0; i < pairs.size(); ++i) {
        const size_t at = kHeader + kPair * i;
        if (Be32(&command[at]) != pairs[i].id || Be32(&response[at]) != pairs[i].id ||
            Be32(&response[at + 4]) != pairs[i].value)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::UseVirtualTime();
    // Attach over a bus that answers every transfer with success, then take the AV/C path for every list.
    fuzzing::ByteSource nothing(nullptr, 0);
    fuzzing::FuzzedBus quiet(nothing);
    fuzzing::ByteSource in(data, size);
    RecordingBus answers(in);
    AVCIO* device = nullptr;
    kvAVC avc;
    {
        platform::ScopedFireWireAudio scoped(quiet);
        device = new AVCIO(1, 1);
        if (avc.Open(device) != 0)
            __builtin_trap();
    }
    g_QuadletReadOK = g_BlockWriteOK = g_QuadletWriteOK = false;

    platform::ScopedFireWireAudio scoped(answers);
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        answers.calls.clear();
        std::vector<CoeffValue> pairs;
        const int result = fuzzing::TransferList(in, avc, op, 1 + op % kvAVC::kMaxAVCPairs, &pairs);
        if ((op & 0x80) && result == 0)
            CheckRead(pairs, answers.calls);
    }
    avc.Close();
    device->Release();
    return 0;
}
