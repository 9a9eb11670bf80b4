// Where the mixer engine reads its parameters and which coefficients it writes and reads.
#pragma once
#include "model/ParameterIds.h"

#include <cstdint>

// One input channel of the input mix: its gains go to coefficients 2c (left) and 2c + 1 (right).
struct MixInputChannel {
    int level;
    int pan;
    int mute;
};

constexpr int kMixInputChannelCount = 26;

constexpr MixInputChannel kMixInputChannels[kMixInputChannelCount] = {
    // analogue inputs 1 to 8
    {Param::kInput1MixLevel, Param::kInput1MixPan, Param::kInput1Mute},
    {Param::kInput2MixLevel, Param::kInput2MixPan, Param::kInput2Mute},
    {Param::kInput3MixLevel, Param::kInput3MixPan, Param::kInput3Mute},
    {Param::kInput4MixLevel, Param::kInput4MixPan, Param::kInput4Mute},
    {Param::kInput5MixLevel, Param::kInput5MixPan, Param::kInput5Mute},
    {Param::kInput6MixLevel, Param::kInput6MixPan, Param::kInput6Mute},
    {Param::kInput7MixLevel, Param::kInput7MixPan, Param::kInput7Mute},
    {Param::kInput8MixLevel, Param::kInput8MixPan, Param::kInput8Mute},
    // S/PDIF inputs 1 and 2
    {Param::kSPDIFInput1MixLevel, Param::kSPDIFInput1MixPan, Param::kSPDIFInput1Mute},
    {Param::kSPDIFInput2MixLevel, Param::kSPDIFInput2MixPan, Param::kSPDIFInput2Mute},
    // ADAT 1 inputs 1 to 8
    {Param::kADAT1Input1MixLevel, Param::kADAT1Input1MixPan, Param::kADAT1Input1Mute},
    {Param::kADAT1Input2MixLevel, Param::kADAT1Input2MixPan, Param::kADAT1Input2Mute},
    {Param::kADAT1Input3MixLevel, Param::kADAT1Input3MixPan, Param::kADAT1Input3Mute},
    {Param::kADAT1Input4MixLevel, Param::kADAT1Input4MixPan, Param::kADAT1Input4Mute},
    {Param::kADAT1Input5MixLevel, Param::kADAT1Input5MixPan, Param::kADAT1Input5Mute},
    {Param::kADAT1Input6MixLevel, Param::kADAT1Input6MixPan, Param::kADAT1Input6Mute},
    {Param::kADAT1Input7MixLevel, Param::kADAT1Input7MixPan, Param::kADAT1Input7Mute},
    {Param::kADAT1Input8MixLevel, Param::kADAT1Input8MixPan, Param::kADAT1Input8Mute},
    // ADAT 2 inputs 1 to 8
    {Param::kADAT2Input1MixLevel, Param::kADAT2Input1MixPan, Param::kADAT2Input1Mute},
    {Param::kADAT2Input2MixLevel, Param::kADAT2Input2MixPan, Param::kADAT2Input2Mute},
    {Param::kADAT2Input3MixLevel, Param::kADAT2Input3MixPan, Param::kADAT2Input3Mute},
    {Param::kADAT2Input4MixLevel, Param::kADAT2Input4MixPan, Param::kADAT2Input4Mute},
    {Param::kADAT2Input5MixLevel, Param::kADAT2Input5MixPan, Param::kADAT2Input5Mute},
    {Param::kADAT2Input6MixLevel, Param::kADAT2Input6MixPan, Param::kADAT2Input6Mute},
    {Param::kADAT2Input7MixLevel, Param::kADAT2Input7MixPan, Param::kADAT2Input7Mute},
    {Param::kADAT2Input8MixLevel, Param::kADAT2Input8MixPan, Param::kADAT2Input8Mute},
};

constexpr int kNoSelector = -1;

// One output pair's sources: value k goes to coefficients base + k and base + count + k, one run per
// output of the pair.
struct MixOutputPair {
    int balance;
    int selector;   // kNoSelector for outputs 1+2
    uint32_t count;
    uint32_t base;
};

constexpr int kMixOutputPairCount = 5;
constexpr int kMaxSourcesPerPair = 3;

constexpr MixOutputPair kMixOutputPairs[kMixOutputPairCount] = {
    {Param::kBalanceOutputs12, kNoSelector, 2, 52},   // outputs 1+2
    {Param::kBalanceOutputs34, Param::kPlaybackSourceOutputs34, 3, 56},            // outputs 3+4
    {Param::kBalanceOutputs56, Param::kPlaybackSourceOutputs56, 3, 62},            // outputs 5+6
    {Param::kBalanceOutputs78, Param::kPlaybackSourceOutputs78, 3, 68},            // outputs 7+8
    {Param::kBalanceSPDIFOutputs, Param::kPlaybackSourceSPDIF, 3, 74},            // S/PDIF outputs
};

// The four output strips (pairs 1+2 to 7+8): parameter first + k belongs to strip k.
constexpr int kMixStripCount = 4;
constexpr int kParamFirstHardwareControl = Param::kHardwareControl12;
constexpr int kParamFirstPad = Param::kPadOutputs12;
constexpr int kParamFirstMute = Param::kMuteOutputs12;
constexpr int kParamFirstDim = Param::kDimOutputs12;
constexpr int kParamFirstOutputLevel = Param::kOutputLevel12;
constexpr int kParamLinkOutputs = Param::kLinkOutputLevels;
