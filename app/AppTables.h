// The control panel's fixed parameter lists: what a mix file load leaves alone, the presets, the rate names.
#pragma once
#include <array>

namespace AppTables {

// Parameters a mix file never sets: the unit's own settings, the window, one-shot actions, read-outs.
extern const std::array<int, 15> kLoadExcluded;

// Parameters that describe the unit in use (ADAT availability, the model): set from the unit before any
// layout is lent and again after every load, never from a file, whose values describe some earlier unit.
extern const std::array<int, 3> kFromTheUnit;

// "SoundCard Mode": these are set to 1.0, in this order.
extern const std::array<int, 9> kSoundCardPreset;

// "Track Mode": balances to 0.5, playback selectors to 0.0, input levels to 0.5, in this order.
extern const std::array<int, 5> kTrackBalances;
extern const std::array<int, 4> kTrackPlaybackSelectors;
extern const std::array<int, 8> kTrackInputLevels;

// Rate names in the mix-file question, by sample-rate code 1 to 6.
extern const std::array<const char*, 6> kRateNames;

} // namespace AppTables
