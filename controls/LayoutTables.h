// The four compiled-in window layout tables: full, compact, high-rate and connection-lost panels.
#pragma once
#include "ZEL/LayoutRecord.h"

// The definitions take their bound from these counts, and each checks that its last place is filled, so a
// table with a record too many or too few does not compile.
inline constexpr int kNormalLayoutCount = 120;
inline constexpr int kShrinkLayoutCount = 79;
inline constexpr int kAC3LayoutCount = 65;
inline constexpr int kConnectionLostLayoutCount = 2;

// The full panel, 704 x 394, on "Background.bmp".
extern const LayoutRecord g_NormalLayoutTable[kNormalLayoutCount];
// The full panel without the input mixer, 456 x 373, on "BackgroundShrink.bmp".
extern const LayoutRecord g_ShrinkLayoutTable[kShrinkLayoutCount];
// The compact panel without the playback routing, for rates above 96 kHz, 405 x 344, on "BackgroundAC3.bmp".
extern const LayoutRecord g_AC3LayoutTable[kAC3LayoutCount];
// One picture shown while no unit is open, 300 x 56.
extern const LayoutRecord g_ConnectionLostLayoutTable[kConnectionLostLayoutCount];

// Unit-name views (cvTextButton records) of the mixer layouts.
inline constexpr int kNormalUnitNameRecord = 82;
inline constexpr int kShrinkUnitNameRecord = 77;
inline constexpr int kAC3UnitNameRecord = 64;
