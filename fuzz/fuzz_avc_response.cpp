// The unit's answers to AV/C coefficient-list commands: whatever comes back, a read either fills in the
// values asked for or leaves every pair as it was, and a write never touches the caller's list.
#include "tests/support/FuzzedUnit.h"
#include "unit/AVCIO.h"
#include "unit/kvAVC.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::UseVirtualTime();
    // Attach over a bus that answers every transfer with success, then take the AV/C path for every list.
    fuzzing::ByteSource nothing(nullptr, 0);
    fuzzing::FuzzedBus quiet(nothing);
    fuzzing::ByteSource in(data, size);
    fuzzing::FuzzedBus answers(in);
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
        fuzzing::TransferList(in, avc, op, 1 + op % kvAVC::kMaxAVCPairs);
    }
    avc.Close();
    device->Release();
    return 0;
}
