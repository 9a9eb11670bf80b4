// The command layer of one unit: sends and reads CoeffValue lists by the cheapest transfer that works.
#pragma once
#include "unit/CoeffValue.h"

#include <cstdint>

class AVCIO;

class kvAVC {
public:
    kvAVC() = default;
    ~kvAVC();
    kvAVC(const kvAVC&) = delete;
    kvAVC& operator=(const kvAVC&) = delete;

    // Attaches `device` (probes the transfer kinds, reads the boot-information block); 0 on success.
    int Open(AVCIO* device);
    // 0 or the transfer's error.
    int SetValues(CoeffValue* values, uint32_t count);
    // 0 or an error; values are filled in on success.
    int GetValues(CoeffValue* values, uint32_t count);
    // Releases the connection; safe when none is attached.
    void Close();

    uint32_t mBootInfo[26];   // not cleared at construction: only meaningful while mValid
    bool mValid = false;

private:
    AVCIO* mFireWireInterface = nullptr;
};
