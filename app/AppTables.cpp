/*
 * Defines the lists that the header declares; including that header is what gives these const
 * arrays external linkage, so that other files can link to them. Each size is written out: an
 * entry too many fails to compile, but one too few leaves a zero at the end, which would pass for
 * parameter 0 or, in kRateNames, be a null pointer.
 */
#include "app/AppTables.h"
#include "model/ParameterIds.h"

namespace P = Param;

namespace AppTables {

const std::array<int, 15> kLoadExcluded = {P::kEditUnitName, P::kSelectUnit, P::kPhantom1to4, P::kPhantom5to8, P::kLogoHotSpot, P::kLoadSettingsFile, P::kSaveSettingsFile, P::kFloatWindowMode, P::kShrinkMode, P::kExpandMode, P::kInUse, P::kSyncLocked, P::kEnableADAT1, P::kEnableADAT2, P::kModelXL};

const std::array<int, 3> kFromTheUnit = {P::kADAT1Available, P::kADAT2Available, P::kModelXL};

const std::array<int, 9> kSoundCardPreset = {P::kPlaybackSourceOutputs34, P::kPlaybackSourceOutputs56, P::kPlaybackSourceOutputs78, P::kPlaybackSourceSPDIF, P::kBalanceOutputs12, P::kBalanceOutputs34, P::kBalanceOutputs56, P::kBalanceOutputs78, P::kBalanceSPDIFOutputs};

const std::array<int, 5> kTrackBalances = {P::kBalanceOutputs12, P::kBalanceOutputs34, P::kBalanceOutputs56, P::kBalanceOutputs78, P::kBalanceSPDIFOutputs};
const std::array<int, 4> kTrackPlaybackSelectors = {P::kPlaybackSourceOutputs34, P::kPlaybackSourceOutputs56, P::kPlaybackSourceOutputs78, P::kPlaybackSourceSPDIF};
const std::array<int, 8> kTrackInputLevels = {P::kInput1MixLevel, P::kInput2MixLevel, P::kInput3MixLevel, P::kInput4MixLevel, P::kInput5MixLevel, P::kInput6MixLevel, P::kInput7MixLevel, P::kInput8MixLevel};

// Code c is found at index c - 1, so code 3 gives "88.2".
const std::array<const char*, 6> kRateNames = {"44.1", "48", "88.2", "96", "176.4", "192"};

} // namespace AppTables
