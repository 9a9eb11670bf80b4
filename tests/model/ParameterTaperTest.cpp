/*
 * Fixes how Parameter converts between real and normalised values for each taper code. A parameter
 * keeps the normalised value: SetValue converts on the way in, SetNormalized stores as given, and
 * GetValue converts back, so the clamping of a reading is separate from what is stored. The
 * stepped taper divides by a power of two, the other built-in tapers follow a curve between the
 * end points, and the custom one hands the conversion to virtual hooks. NaN, infinity and empty or
 * reversed ranges are covered as well, since every one of them must give a defined result.
 */
#include "model/Parameter.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct StepCase {
    float min;
    float max;
    int32_t steps;
};

TEST(SteppedTaper, StepsAreTheNextPowerOfTwo)
{
    const StepCase cases[] = {
        {0.0f, 1.0f, 1},   {0.0f, 3.0f, 4},    {0.0f, 5.0f, 8},     {1.0f, 6.0f, 8},
        {0.0f, 2.0f, 2},   {0.0f, 4.0f, 4},    {0.0f, 4.5f, 4},     {0.0f, 1.5f, 1},
        {0.0f, 16.0f, 16}, {0.0f, 17.0f, 32},  {-8.0f, 8.0f, 16},   {0.0f, 0.5f, 1},
        {5.0f, 5.0f, 1},   {3.0f, 1.0f, 1},    {0.0f, 1000.0f, 1024},
    };
    for (const StepCase& c : cases) {
        Parameter p(MakeDef(c.min, c.max, c.min, kUnitNone, kTaperStepped));
        EXPECT_EQ(p.GetSteps(), c.steps) << c.min << ".." << c.max;
    }
}

// The count stops at 1 << 30, the largest power of two an int32_t holds, and a NaN end point gives
// 1. Converting an out-of-range float to an integer is undefined in C++, so the limit has to apply
// before the conversion.
TEST(SteppedTaper, StepCountStaysDefinedForAnyRange)
{
    const StepCase cases[] = {
        {-1e10f, 1e10f, 1 << 30},
        {0.0f, 3e9f, 1 << 30},
        {0.0f, kInf, 1 << 30},
        {0.0f, kNaN, 1},
        {kNaN, 1.0f, 1},
        {-kInf, kInf, 1 << 30},
    };
    for (const StepCase& c : cases) {
        Parameter p(MakeDef(c.min, c.max, 0.0f, kUnitNone, kTaperStepped));
        EXPECT_EQ(p.GetSteps(), c.steps) << c.min << ".." << c.max;
    }
}

// `real` is the input in the test that normalises and the expected result in the test that reads
// back.
struct NormaliseCase {
    float min;
    float max;
    float real;
    float normalised;
};

// The value is clamped to the range and then becomes (real - min) / steps. In 1..6 with 8 steps, 7
// counts as 6 and gives 5 / 8 = 0.625, so the top of a range reaches 1 only if its width is a
// power of two. NaN counts as the minimum. Fractions are kept: 0.5 in 0..1 stays 0.5.
TEST(SteppedTaper, NormalisesByThePowerOfTwoNotTheRange)
{
    const NormaliseCase cases[] = {
        {1.0f, 6.0f, 2.0f, 0.125f}, {1.0f, 6.0f, 4.0f, 0.375f}, {1.0f, 6.0f, 6.0f, 0.625f},
        {1.0f, 6.0f, 7.0f, 0.625f}, {1.0f, 6.0f, 0.0f, 0.0f},   {1.0f, 6.0f, 1.0f, 0.0f},
        {0.0f, 3.0f, 3.0f, 0.75f},  {0.0f, 5.0f, 5.0f, 0.625f}, {0.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 0.5f, 0.5f},   {1.0f, 6.0f, kNaN, 0.0f},   {1.0f, 6.0f, kInf, 0.625f},
    };
    for (const NormaliseCase& c : cases) {
        Parameter p(MakeDef(c.min, c.max, c.min, kUnitNone, kTaperStepped));
        p.SetValue(c.real);
        EXPECT_FLOAT_EQ(p.GetNormalized(), c.normalised) << c.min << ".." << c.max << " real " << c.real;
    }
}

// Reading back is trunc(min + normalised * steps) with the normalised value held to 0..1. In 1..6,
// 0.2 gives trunc(2.6) = 2, while 1 gives 9, beyond the maximum. The sum is truncated, not the
// step: -3 + 0.3 * 4 = -1.8 reads as -1. The last case gives -1e10 + 2^30, which does not fit a
// 32-bit integer.
TEST(SteppedTaper, ReadsBackTruncatedAndUnclampedToTheRange)
{
    const NormaliseCase cases[] = {
        {1.0f, 6.0f, 2.0f, 0.125f}, {1.0f, 6.0f, 6.0f, 0.625f}, {1.0f, 6.0f, 9.0f, 1.0f},
        {1.0f, 6.0f, 1.0f, -0.5f},  {1.0f, 6.0f, 2.0f, 0.2f},   {1.0f, 6.0f, 9.0f, 1.7f},
        {1.0f, 6.0f, 1.0f, kNaN},   {0.0f, 1.0f, 0.0f, 0.99f},  {0.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 3.0f, 4.0f, 1.0f},   {-3.0f, 0.0f, -1.0f, 0.3f},
        {-1e10f, 1e10f, -8926258176.0f, 1.0f},
    };
    for (const NormaliseCase& c : cases) {
        Parameter p(MakeDef(c.min, c.max, c.min, kUnitNone, kTaperStepped));
        EXPECT_FLOAT_EQ(p.FromNormalized(c.normalised), c.real)
            << c.min << ".." << c.max << " normalised " << c.normalised;
    }
}

TEST(SteppedTaper, SmallNegativeReadingIsPlainZero)
{
    Parameter p(MakeDef(-1.0f, 1.0f, 0.0f, kUnitNone, kTaperStepped));
    const float value = p.FromNormalized(0.25f);   // trunc(-0.5)
    EXPECT_EQ(value, 0.0f);
    // trunc(-0.5) is negative zero, which compares equal to 0, so only the sign bit tells them
    // apart. printf would show it with a minus sign.
    EXPECT_FALSE(std::signbit(value));
}

// The default 2 becomes (2 - 1) / 8 = 0.125 without any call to SetValue, and reads back as 1 +
// 0.125 * 8 = 2.
TEST(SteppedTaper, DefaultIsNormalisedAtConstruction)
{
    Parameter rate(MakeDef(1.0f, 6.0f, 2.0f, kUnitNone, kTaperStepped));
    EXPECT_FLOAT_EQ(rate.GetNormalized(), 0.125f);
    EXPECT_FLOAT_EQ(rate.GetValue(), 2.0f);
}

// One point on a curve, used in both directions. The logarithmic curves give log(real / min) /
// log(max / min), so 10 in 1..100 is 0.5. The exponential ones give (b^real - b^min) / (b^max -
// b^min), so 1 in 0..3 with base 2 is (2 - 1) / (8 - 1) = 1 / 7.
struct TaperCase {
    const char* what;
    uint32_t taper;
    float min;
    float max;
    float real;
    float normalised;
};

// Expected values worked out by hand from each curve's formula.
const TaperCase kTaperCases[] = {
    {"linear", kTaperLinear, 0.0f, 1.0f, 0.5f, 0.5f},
    {"linear pan", kTaperLinear, -1.0f, 1.0f, 0.0f, 0.5f},
    {"linear offset", kTaperLinear, 10.0f, 20.0f, 12.5f, 0.25f},
    {"natural log", kTaperLn, 1.0f, 100.0f, 10.0f, 0.5f},
    {"base-2 log", kTaperLog2, 1.0f, 16.0f, 4.0f, 0.5f},
    {"base-2 log", kTaperLog2, 1.0f, 16.0f, 2.0f, 0.25f},
    {"base-10 log", kTaperLog10, 1.0f, 1000.0f, 100.0f, 2.0f / 3.0f},
    {"e to the x", kTaperExp, 0.0f, 1.0f, 0.5f, 0.3775406688f},
    {"2 to the x", kTaperPow2, 0.0f, 3.0f, 1.0f, 1.0f / 7.0f},
    {"2 to the x", kTaperPow2, 0.0f, 3.0f, 2.0f, 3.0f / 7.0f},
    {"10 to the x", kTaperPow10, 0.0f, 2.0f, 1.0f, 9.0f / 99.0f},
    {"10 to the x", kTaperPow10, 0.0f, 2.0f, 1.7032913f, 0.5f},
};

TEST(Tapers, EveryCurveMapsBothWays)
{
    for (const TaperCase& c : kTaperCases) {
        Parameter p(MakeDef(c.min, c.max, c.min, kUnitNone, c.taper));
        EXPECT_NEAR(p.ToNormalized(c.real), c.normalised, 1e-6f) << c.what << " real " << c.real;
        // The allowance grows with the value, since rounding errors in the exponential and
        // logarithm scale with the result; the constant part covers an expected value of 0.
        EXPECT_NEAR(p.FromNormalized(c.normalised), c.real, 2e-5f * std::fabs(c.real) + 1e-6f)
            << c.what << " normalised " << c.normalised;
    }
}

TEST(Tapers, EveryCurveClampsBothWays)
{
    for (const TaperCase& c : kTaperCases) {
        Parameter p(MakeDef(c.min, c.max, c.min, kUnitNone, c.taper));
        // For the logarithmic rows min - 1 is 0, whose logarithm is minus infinity, so the value
        // must be clamped before the curve is applied.
        EXPECT_NEAR(p.ToNormalized(c.min - 1.0f), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(p.ToNormalized(c.max + 1.0f), 1.0f, 1e-6f) << c.what;
        EXPECT_NEAR(p.ToNormalized(kNaN), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(p.FromNormalized(-0.5f), c.min, 1e-5f) << c.what;
        EXPECT_NEAR(p.FromNormalized(1.5f), c.max, 1e-4f * std::fabs(c.max)) << c.what;
        // NaN passes no ordered comparison, so a clamp has to be written to send it to the
        // minimum.
        EXPECT_NEAR(p.FromNormalized(kNaN), c.min, 1e-5f) << c.what;
    }
}

// An empty range would divide by zero. Any real value gives 1 instead, even -7, which lies below
// the range, and so does the default set at construction.
TEST(Tapers, EqualEndPointsNormaliseToOne)
{
    const uint32_t tapers[] = {kTaperLinear, kTaperLn, kTaperLog2, kTaperLog10, kTaperExp, kTaperPow2, kTaperPow10};
    for (uint32_t taper : tapers) {
        Parameter p(MakeDef(2.0f, 2.0f, 2.0f, kUnitNone, taper));
        EXPECT_EQ(p.ToNormalized(2.0f), 1.0f) << "taper " << taper;
        EXPECT_EQ(p.ToNormalized(-7.0f), 1.0f) << "taper " << taper;
        EXPECT_EQ(p.GetNormalized(), 1.0f) << "taper " << taper;
    }
}

// A code that selects no curve gets neither conversion nor clamping: 5 comes back as 5 although
// the range is 0..1.
TEST(Tapers, UnknownCodePassesValuesThrough)
{
    Parameter p(MakeDef(0.0f, 1.0f, 0.0f, kUnitNone, 9));
    EXPECT_EQ(p.ToNormalized(5.0f), 5.0f);
    EXPECT_EQ(p.FromNormalized(-3.0f), -3.0f);
}

// 1.7 stays stored as it is, and only the reading treats it as 1, giving 10. A stored NaN reads as
// the minimum.
TEST(Tapers, StoredValueIsNotClampedButEveryReadingIs)
{
    Parameter p(MakeDef(0.0f, 10.0f, 0.0f, kUnitNone, kTaperLinear));
    p.SetNormalized(1.7f);
    EXPECT_EQ(p.GetNormalized(), 1.7f);
    EXPECT_EQ(p.GetValue(), 10.0f);
    p.SetNormalized(kNaN);
    EXPECT_EQ(p.GetValue(), 0.0f);
}

// Records what each hook receives, so a test can tell whether the base class clamped the value
// first.
class CustomTaper : public Parameter {
public:
    // A virtual call made while the base is being constructed cannot reach the overrides below, so
    // the default is never converted by them.
    explicit CustomTaper(const ParameterDef& def) : Parameter(def) {}
    float lastTo = 0.0f;
    float lastFrom = 0.0f;

    float CustomToNormalized(float real) override
    {
        lastTo = real;
        return real / 100.0f;
    }
    float CustomFromNormalized(float normalised) override
    {
        lastFrom = normalised;
        return normalised * 100.0f;
    }
};

// 250 lies far outside 0..1 and still arrives whole, giving 250 / 100 = 2.5. In the other
// direction -0.5 gives -50, with no clamping of input or result.
TEST(Tapers, CustomTaperHooksSeeUnclampedValues)
{
    CustomTaper p(MakeDef(0.0f, 1.0f, 0.0f, kUnitNone, kTaperCustom));
    p.SetValue(250.0f);
    EXPECT_EQ(p.lastTo, 250.0f);
    EXPECT_EQ(p.GetNormalized(), 2.5f);
    EXPECT_EQ(p.FromNormalized(-0.5f), -50.0f);
    EXPECT_EQ(p.lastFrom, -0.5f);
}

// The base class's own hooks return 0, so the value reads 0 even though the default is 5 and the
// range starts at 3.
TEST(Tapers, CustomTaperWithoutSubclassReadsZero)
{
    Parameter p(MakeDef(3.0f, 9.0f, 5.0f, kUnitNone, kTaperCustom));
    EXPECT_EQ(p.GetNormalized(), 0.0f);
    EXPECT_EQ(p.GetValue(), 0.0f);
}

TEST(ParameterRecord, NameIsCopiedAndAlwaysTerminated)
{
    Parameter named(MakeDef(0.0f, 1.0f, 0.0f, kUnitNone, kTaperLinear, "Input 1 Mix Level", 62));
    EXPECT_STREQ(named.GetName(), "Input 1 Mix Level");
    EXPECT_EQ(named.GetId(), 62u);

    ParameterDef full = MakeDef(0.0f, 1.0f, 0.0f, kUnitNone, kTaperLinear);
    std::memset(full.name, 'x', sizeof full.name);   // no NUL anywhere in the field
    Parameter cut(full);
    // The last byte is given up for the terminator, so a full field keeps one character less than
    // its size.
    EXPECT_EQ(std::string(cut.GetName()), std::string(sizeof full.name - 1, 'x'));
}

} // namespace
