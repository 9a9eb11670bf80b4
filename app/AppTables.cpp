#include "app/AppTables.h"

namespace AppTables {

const std::array<int, 15> kLoadExcluded = {26, 27, 28, 29, 35, 36, 37, 38, 39, 40, 44, 45, 47, 48, 180};

const std::array<int, 3> kFromTheUnit = {49, 50, 180};

const std::array<int, 9> kSoundCardPreset = {55, 57, 59, 61, 53, 54, 56, 58, 60};

const std::array<int, 5> kTrackBalances = {53, 54, 56, 58, 60};
const std::array<int, 4> kTrackPlaybackSelectors = {55, 57, 59, 61};
const std::array<int, 8> kTrackInputLevels = {62, 63, 64, 65, 66, 67, 68, 69};

const std::array<const char*, 6> kRateNames = {"44.1", "48", "88.2", "96", "176.4", "192"};

} // namespace AppTables
