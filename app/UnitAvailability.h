// What the layouts are told of the unit in use: whether each ADAT input group can carry audio, and the
// model. These describe the unit, never a mix file.
#pragma once

#include "protocol/Registers.h"

struct UnitAvailability {
    float adat1 = 0.0f;   // parameter 49, normalised
    float adat2 = 0.0f;   // parameter 50
    float modelXL = 0.0f; // parameter 180
};

namespace AvailabilityRule {

// Below these rates the first and the second ADAT input groups carry audio.
constexpr int kADAT1RateLimit = 176400;
constexpr int kADAT2RateLimit = 88200;

// `reduced`: the ADAT inputs are switched off from the menu; `rateHz` as the unit manager reports it.
constexpr UnitAvailability For(bool reduced, int rateHz, bool xl)
{
    return {!reduced && rateHz < kADAT1RateLimit ? 1.0f : 0.0f, !reduced && rateHz < kADAT2RateLimit ? 1.0f : 0.0f,
            xl ? 1.0f : 0.0f};
}

// The SL runs the table's rates up to 96 kHz; the XL runs them all.
constexpr int kHighestSLRateCode = 4;

// The rate code of `rateHz` on the model: a table rate the model cannot run counts as any other rate, so
// no rate selector the model hides is ever the one selected.
constexpr int RateCode(int rateHz, bool xl)
{
    const int code = UnitRegisters::RateToCode(rateHz);
    return !xl && code > kHighestSLRateCode ? UnitRegisters::kOtherRateCode : code;
}

// The rate a code requests of the model; 0 for none, as for codes outside the table.
constexpr int RateOfCode(int code, bool xl)
{
    return !xl && code > kHighestSLRateCode ? 0 : UnitRegisters::CodeToRate(code);
}

} // namespace AvailabilityRule
