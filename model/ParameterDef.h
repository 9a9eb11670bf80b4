// One record of a built-in parameter table: 88 bytes, host byte order, laid out back to back.
#pragma once
#include <cstdint>

// Taper codes: how a real value maps onto the normalised 0..1.
enum ParameterTaper : uint32_t {
    kTaperLinear = 0,
    kTaperLn = 1,
    kTaperLog2 = 2,
    kTaperLog10 = 3,
    kTaperExp = 4,
    kTaperPow2 = 5,
    kTaperPow10 = 6,
    kTaperStepped = 7,
    kTaperCustom = 8,
};

// Unit codes: how a value reads as text and is read back from text.
enum ParameterUnit : uint32_t {
    kUnitNone = 0,
    kUnitSecondsAuto = 1,
    kUnitSeconds = 2,
    kUnitMilliseconds = 3,
    kUnitMicroseconds = 4,
    kUnitBPM = 5,
    kUnitDecibels = 6,
    kUnitVolts = 7,
    kUnitAmperes = 8,
    kUnitWatts = 9,
    kUnitOhms = 10,
    kUnitHertzAuto = 11,
    kUnitHertz = 12,
    kUnitKilohertz = 13,
    kUnitOnOff = 14,
    kUnitPercent = 15,
    kUnitRatio = 16,
    kUnitCustom = 17,
};

constexpr int kParameterNameSize = 64;

struct ParameterDef {
    uint32_t id;                        // equal to the record's position in its table
    char name[kParameterNameSize];      // NUL-terminated; may be empty
    float min;
    float max;
    float defaultValue;                 // real value given at construction
    uint32_t unit;                      // ParameterUnit
    uint32_t taper;                     // ParameterTaper
};

static_assert(sizeof(ParameterDef) == 88, "parameter records are 88 bytes, packed");
