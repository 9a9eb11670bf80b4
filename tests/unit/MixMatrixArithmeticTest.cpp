/*
 * Checks the pure arithmetic that turns control values into mixer gains, attenuation steps and
 * packed output words. Each table row holds the inputs and the expected result, and a loop passes
 * it to one static function of MixMatrix. No device, clock or fixture is involved, so the tests
 * share no state and can run in any order.
 */
#include "unit/MixMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Used as an input alone. NaN is unequal even to itself, so it could never serve as an expected
// value with EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rows fit left = 32767 * level * (1 - mute) * min(1, 2 * (1 - pan)), with 2 * pan in place of
// the last term for the right. For level 0.3 and pan 0.6, left is 32767 * 0.3 * 0.8, about
// 7864.08, and right is 32767 * 0.3, about 9830.1.
struct InputCase {
    float level, pan, mute;
    float left, right;
};

// Expected values worked out by hand from the pan law (and, for the odd values, by single-precision
// arithmetic done step by step outside this code).
const InputCase kInputCases[] = {
    {0.5f, 0.5f, 0.0f, 16383.5f, 16383.5f},        // centre: both sides at full law
    {1.0f, 0.0f, 0.0f, 32767.0f, 0.0f},            // hard left
    {1.0f, 0.25f, 0.0f, 32767.0f, 16383.5f},
    {1.0f, 0.75f, 0.0f, 16383.5f, 32767.0f},
    {1.0f, 1.0f, 0.0f, 0.0f, 32767.0f},            // hard right
    {0.5f, 0.5f, 1.0f, 0.0f, 0.0f},                // muted
    {1.0f, 0.5f, 0.5f, 16383.5f, 16383.5f},        // the mute is a factor
    {0.0f, 0.5f, 0.0f, 0.0f, 0.0f},
    {0.3f, 0.6f, 0.0f, 7864.07958984375f, 9830.1005859375f},
    {0.7f, 0.2f, 0.25f, 17202.67578125f, 6881.06982421875f},
    // Out of range and NaN: taken as the nearest end, NaN as 0.
    {1.7f, 0.5f, 0.0f, 32767.0f, 32767.0f},
    {kInf, 0.5f, 0.0f, 32767.0f, 32767.0f},
    {-0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
    {kNaN, 0.5f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.5f, 0.0f, 0.0f, 32767.0f},
    {1.0f, -2.0f, 0.0f, 32767.0f, 0.0f},
    {1.0f, kNaN, 0.0f, 32767.0f, 0.0f},
    {1.0f, 0.5f, 2.0f, 0.0f, 0.0f},
    {1.0f, 0.5f, -1.0f, 32767.0f, 32767.0f},
    {1.0f, 0.5f, kNaN, 32767.0f, 32767.0f},
};

TEST(MixMatrixGains, InputGainsFollowThePanLawAndTheMuteFactor)
{
    for (const InputCase& c : kInputCases) {
        float gains[2] = {-7.0f, -7.0f};
        MixMatrix::InputGains(c.level, c.pan, c.mute, gains);
        // The comparison is exact, not approximate. Even reordering the float multiplications may
        // change the last bit and fail a row such as 7864.07958984375.
        EXPECT_EQ(gains[0], c.left) << "level " << c.level << " pan " << c.pan << " mute " << c.mute;
        EXPECT_EQ(gains[1], c.right) << "level " << c.level << " pan " << c.pan << " mute " << c.mute;
    }
}

// Without a selector the gains are playback, then input. With one they are playback to the first
// source, playback to the second, then input, so the input gain moves from index 1 to index 2.
struct SourceCase {
    float balance;
    bool hasSelector, selectorOn;
    float gains[3];   // the third stays at the sentinel for a pair without selector
};

// No real gain is negative, so this value left in the third place proves that nothing was written
// there.
constexpr float kUntouched = -7.0f;

const SourceCase kSourceCases[] = {
    {0.5f, false, false, {32767.0f, 32767.0f, kUntouched}},   // centre keeps both at full gain
    {0.0f, false, false, {0.0f, 32767.0f, kUntouched}},
    {0.25f, false, false, {16383.5f, 32767.0f, kUntouched}},
    {0.75f, false, false, {32767.0f, 16383.5f, kUntouched}},
    {1.0f, false, false, {32767.0f, 0.0f, kUntouched}},
    {1.0f, true, false, {32767.0f, 0.0f, 0.0f}},              // playback to the first source
    {1.0f, true, true, {0.0f, 32767.0f, 0.0f}},               // playback to the second source
    {0.25f, true, true, {0.0f, 16383.5f, 32767.0f}},
    {0.5f, true, false, {32767.0f, 0.0f, 32767.0f}},
    {kNaN, false, false, {0.0f, 32767.0f, kUntouched}},
    {1.5f, true, false, {32767.0f, 0.0f, 0.0f}},
    {-3.0f, true, true, {0.0f, 0.0f, 32767.0f}},
};

// Playback follows min(1, 2 * balance) and input follows min(1, 2 * (1 - balance)). At 0.25 with
// the selector on, playback is halved to 16383.5 at index 1 and input stays at 32767.
TEST(MixMatrixGains, BalanceCrossfadesPlaybackAndInputAndTheSelectorMovesPlayback)
{
    for (const SourceCase& c : kSourceCases) {
        float gains[3] = {kUntouched, kUntouched, kUntouched};
        MixMatrix::SourceGains(c.balance, c.hasSelector, c.selectorOn, gains);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(gains[k], c.gains[k]) << "balance " << c.balance << " selector " << c.hasSelector
                                            << c.selectorOn << " value " << k;
    }
}

struct AttenuationCase {
    float level;
    uint32_t attenuation;
};

// The rows fit 127 minus the whole part of 127 times the eighth root. For 0.75 the root is about
// 0.9647 and the product about 122.5, which is cut to 122 and gives 5; rounding to nearest would
// give 4.
const AttenuationCase kAttenuationCases[] = {
    {1.0f, 0},   {0.9f, 2},    {0.75f, 5},   {0.6f, 8},     {0.5f, 11},  {0.25f, 21},
    {0.1f, 32},  {0.01f, 56},  {0.0f, 127},  {1.5f, 0},     {kInf, 0},   {-0.2f, 127},
    {kNaN, 127}, {-kInf, 127},
};

TEST(MixMatrixGains, AttenuationIsTheEighthRootOfTheLevelOn127Steps)
{
    for (const AttenuationCase& c : kAttenuationCases)
        EXPECT_EQ(MixMatrix::Attenuation(c.level), c.attenuation) << "level " << c.level;
}

// The low bits hold the attenuation and the top byte the flags: mute 0x01, hardware control 0x04,
// pad 0x08, dim 0x10. Level 0.5 with all four set gives 0x1D on top and 11 below, so 0x1D00000B.
// Mute is just a flag and leaves the attenuation as the level sets it.
struct WordCase {
    float level;
    bool mute, hardwareControl, pad, dim;
    uint32_t word;
};

const WordCase kWordCases[] = {
    {1.0f, false, false, false, false, 0x00000000},
    {1.0f, true, false, false, true, 0x11000000},
    {0.0f, false, true, true, false, 0x0C00007F},
    {0.5f, true, true, true, true, 0x1D00000B},
    {0.25f, false, false, true, false, 0x08000015},
    {0.1f, false, true, false, false, 0x04000020},
    {2.0f, true, false, false, false, 0x01000000},
};

TEST(MixMatrixGains, OutputWordCarriesAttenuationAndFlags)
{
    for (const WordCase& c : kWordCases)
        EXPECT_EQ(MixMatrix::OutputWord(c.level, c.mute, c.hardwareControl, c.pad, c.dim), c.word)
            << "level " << c.level;
}

TEST(MixMatrixGains, LinkWordIs1FFWhenLinkedElse11)
{
    EXPECT_EQ(MixMatrix::LinkWord(true), 0x1FFu);
    EXPECT_EQ(MixMatrix::LinkWord(false), 0x11u);
}

} // namespace
