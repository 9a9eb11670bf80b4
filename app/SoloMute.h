// Solos built on mutes: a solo coming on mutes every channel whose solo is off, the last solo going off
// puts back the mutes saved when the first came on, and a mute change while solos are on becomes a
// solo change. Two groups, outputs and inputs, that never touch each other. Only a solo that really
// changes saves or restores: a report of a solo that was already off (a group switched off clears every
// solo it has) must not put back mutes that were never saved.
#pragma once
#include "model/ParameterIds.h"

#include <span>

struct SoloGroup {
    int firstSolo = 0;
    int firstMute = 0;
    int count = 0;
    bool mirrorsUnitMute = false;   // member 0's mute is the unit's front-panel mute
};

// Output pairs 1+2 .. 7+8: solos 8-11, mutes 12-15. Inputs: analogue 1-8, S/PDIF 1-2, ADAT 1 and 2
// inputs 1-8 each: solos 78-103, mutes 104-129.
inline constexpr SoloGroup kOutputSoloGroup{Param::kSoloOutputs12, Param::kMuteOutputs12, 4, true};
inline constexpr SoloGroup kInputSoloGroup{Param::kInput1Solo, Param::kInput1Mute, 26, false};

// What the logic works on; every set is a normalised set that tells only the observers.
class SoloMuteTarget {
public:
    virtual ~SoloMuteTarget() = default;
    virtual float GetParameter(int index) = 0;
    virtual void SetParameter(int index, float normalised) = 0;
    virtual void SetUnitMute(bool on) = 0;
    // The host's handler, called again for the solo `index`, which was on before when `wasOn`.
    virtual void Redispatch(int index, bool wasOn) = 0;
};

namespace SoloMute {

// The group `index` is a solo or mute of, with the member and which of the two; null for any other.
const SoloGroup* Find(int index, int* member, bool* isSolo);

// `saved` has one entry per member of the group; `wasOn`: the member's solo before this change.
void SoloChanged(const SoloGroup& group, int member, bool wasOn, std::span<bool> saved, SoloMuteTarget& target);
void MuteChanged(const SoloGroup& group, int member, SoloMuteTarget& target);

} // namespace SoloMute
