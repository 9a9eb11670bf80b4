// The unit's answers to quadlet reads and writes and block writes, from the attach's probe on: the transfer
// kinds learnt, then lists read and written by whatever kind they allow. A failed read leaves the list as
// it was; a write never changes it.
#include "tests/support/FuzzedUnit.h"
#include "unit/AVCIO.h"
#include "unit/kvAVC.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::UseVirtualTime();
    fuzzing::ByteSource in(data, size);
    fuzzing::FuzzedBus answers(in);
    platform::ScopedFireWireAudio scoped(answers);
    AVCIO* device = new AVCIO(1 + in.Byte(), 1);
    kvAVC avc;
    bool attached = avc.Open(device) == 0;
    if (attached != avc.mValid)
        __builtin_trap();
    // Without a value to put back the write kinds are never probed.
    if (!g_QuadletReadOK && (g_BlockWriteOK || g_QuadletWriteOK))
        __builtin_trap();
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        if (!attached) {
            // As discovery does at each open of a unit whose command layer did not attach.
            attached = avc.Open(device) == 0;
            continue;
        }
        const uint32_t count = op % 9;   // across the quadlet limit, and the empty list
        const int result = fuzzing::TransferList(in, avc, op, count);
        if (op & 0x80 && count == 0 && g_QuadletReadOK && result == 0)
            __builtin_trap();
    }
    avc.Close();
    device->Release();
    return 0;
}
