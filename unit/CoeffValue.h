// One coefficient register number and its value: the unit of every exchange with the unit.
#pragma once
#include <cstdint>

struct CoeffValue {
    uint32_t id = 0;
    uint32_t value = 0;   // for a read: the caller's initial value, replaced by the unit's
};
