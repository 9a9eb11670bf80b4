// The command layer of one unit: sends and reads CoeffValue lists by the cheapest transfer that works.
#pragma once
#include "unit/CoeffValue.h"

#include <cstdint>

class AVCIO;

// Which transfer kinds the unit accepts, learnt by the last kvAVC::Open that probed; shared by all units.
extern bool g_QuadletReadOK;
extern bool g_BlockWriteOK;
extern bool g_QuadletWriteOK;

class kvAVC {
public:
    // Lists up to this long go by single quadlets when block writes do not work.
    static constexpr uint32_t kMaxQuadletPairs = 5;
    // The longest list an AV/C frame carries: command and response stay inside one 512-byte frame.
    static constexpr uint32_t kMaxAVCPairs = 63;
    static constexpr int kFailed = -1;

    kvAVC() = default;
    ~kvAVC();
    kvAVC(const kvAVC&) = delete;
    kvAVC& operator=(const kvAVC&) = delete;

    // Attaches `device` (probes the transfer kinds, reads the boot-information block); 0 on success.
    int Open(AVCIO* device);
    // 0 or the transfer's error; kFailed without a connection or for a list no transfer can carry.
    int SetValues(CoeffValue* values, uint32_t count);
    // 0 or an error; values are filled in on success only. An AV/C answer other than STABLE for the
    // numbers asked, or a short one, is kIOReturnError (for SetValues: other than ACCEPTED).
    int GetValues(CoeffValue* values, uint32_t count);
    // Releases the connection; safe when none is attached.
    void Close();

    uint32_t mBootInfo[26];   // not cleared at construction: only meaningful while mValid
    bool mValid = false;

private:
    void Probe(AVCIO* device);
    int ReadBootInfo(AVCIO* device);
    int SendFrame(uint8_t type, CoeffValue* values, uint32_t count);

    AVCIO* mFireWireInterface = nullptr;
};
