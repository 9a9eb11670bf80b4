// Where the mixer engine reads its parameters and which coefficients it writes and reads.
#pragma once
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
    {62, 70, 104},
    {63, 71, 105},
    {64, 72, 106},
    {65, 73, 107},
    {66, 74, 108},
    {67, 75, 109},
    {68, 76, 110},
    {69, 77, 111},
    // S/PDIF inputs 1 and 2
    {134, 136, 112},
    {135, 137, 113},
    // ADAT 1 inputs 1 to 8
    {139, 147, 114},
    {140, 148, 115},
    {141, 149, 116},
    {142, 150, 117},
    {143, 151, 118},
    {144, 152, 119},
    {145, 153, 120},
    {146, 154, 121},
    // ADAT 2 inputs 1 to 8
    {159, 167, 122},
    {160, 168, 123},
    {161, 169, 124},
    {162, 170, 125},
    {163, 171, 126},
    {164, 172, 127},
    {165, 173, 128},
    {166, 174, 129},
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
    {53, kNoSelector, 2, 52},   // outputs 1+2
    {54, 55, 3, 56},            // outputs 3+4
    {56, 57, 3, 62},            // outputs 5+6
    {58, 59, 3, 68},            // outputs 7+8
    {60, 61, 3, 74},            // S/PDIF outputs
};

// The four output strips (pairs 1+2 to 7+8): parameter first + k belongs to strip k.
constexpr int kMixStripCount = 4;
constexpr int kParamFirstHardwareControl = 0;
constexpr int kParamFirstPad = 4;
constexpr int kParamFirstMute = 12;
constexpr int kParamFirstDim = 16;
constexpr int kParamFirstOutputLevel = 20;
constexpr int kParamLinkOutputs = 24;
