#include "model/Parameter.h"

#include "model/CLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Scratch room of FormatValue: every unit text fits the first, every number text the second
// (the widest is a float's full integer part with three decimals and a sign).
constexpr int kUnitScratchSize = 32;
constexpr int kNumberScratchSize = 64;

// Beyond this the next power of two no longer fits a signed 32-bit step count.
constexpr int32_t kMaxSteps = int32_t{1} << 30;

// Number forms, tried in turn until one fits. When none leaves room for a unit text, a value text
// takes the last decimal form whatever its length.
constexpr const char* kDecimalFormats[] = {"%.3f", "%.2f", "%.1f", "%.0f"};
constexpr const char* kLastResortFormat = kDecimalFormats[std::size(kDecimalFormats) - 1];
constexpr const char* kRatioFormats[] = {"%2.1f:1", "%2.0f:1", "%2.0f"};

constexpr int kOnOffShortLength = 2;
constexpr float kRatioInfiniteAbove = 100.0f;
constexpr const char* kRatioInfinite = "OO:1";

// Automatic units switch below these values (above, for hertz) and rescale by the factor beside.
constexpr double kMicroseconds = 0.000001;
constexpr double kToMicroseconds = 1000000.0;
constexpr double kMilliseconds = 0.001;
constexpr double kToMilliseconds = 1000.0;
constexpr double kKilohertz = 1000.0;
constexpr double kToKilohertz = 0.001;

// The units whose number is a plain decimal: every built-in one but on/off and ratio.
bool HasDecimalNumber(uint32_t unit)
{
    return unit < kUnitCustom && unit != kUnitOnOff && unit != kUnitRatio;
}

bool Fits(int length, int room)
{
    return length >= 0 && length + 1 <= room;
}

// Writes `text` only when it fits whole; otherwise the empty text. Returns the length written.
int WriteWhole(char* buffer, int size, const char* text)
{
    if (size <= 0)
        return 0;
    const int length = static_cast<int>(std::strlen(text));
    if (!Fits(length, size)) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return length;
}

// Tries each format in turn and keeps the first whose text fits `size`; when none does, the text
// is left empty rather than cut inside a number. Returns the length written.
template <size_t N>
int WriteFirstFitting(char* buffer, int size, const char* const (&formats)[N], double value)
{
    if (size <= 0)
        return 0;
    char text[kNumberScratchSize];
    for (const char* format : formats) {
        const int length = CLocale::Format(text, sizeof text, format, value);
        if (Fits(length, size) && length < kNumberScratchSize) {
            std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
            return length;
        }
    }
    buffer[0] = '\0';
    return 0;
}

int StepsFor(float min, float max)
{
    const float range = max - min;
    // Also true for a NaN or reversed range: one step.
    if (!(range > 1.0f))
        return 1;
    if (range >= static_cast<float>(kMaxSteps))
        return kMaxSteps;
    const int32_t whole = static_cast<int32_t>(range);
    int32_t steps = 1;
    while (steps < whole)
        steps <<= 1;
    return steps;
}

} // namespace

Parameter::Parameter(const ParameterDef& def)
    : mId(def.id), mTaper(def.taper), mUnit(def.unit), mMin(def.min), mMax(def.max), mDefault(def.defaultValue)
{
    // A record's name should end in a NUL; one that fills its field is cut to keep ours terminated.
    const size_t length = strnlen(def.name, sizeof def.name - 1);
    std::memcpy(mName, def.name, length);
    mName[length] = '\0';
    Init();
}

Parameter::~Parameter() = default;

void Parameter::Init()
{
    switch (mTaper) {
    case kTaperLn:
        mLogMin = std::log(mMin);
        mLogMax = std::log(mMax);
        break;
    case kTaperLog2:
        mLogMin = static_cast<float>(std::log(static_cast<double>(mMin)) / std::log(2.0));
        mLogMax = static_cast<float>(std::log(static_cast<double>(mMax)) / std::log(2.0));
        break;
    case kTaperLog10:
        mLogMin = std::log10(mMin);
        mLogMax = std::log10(mMax);
        break;
    case kTaperExp:
        mExpMin = std::exp(mMin);
        mExpMax = std::exp(mMax);
        break;
    case kTaperPow2:
        mPow2Min = static_cast<float>(std::pow(2.0, static_cast<double>(mMin)));
        mPow2Max = static_cast<float>(std::pow(2.0, static_cast<double>(mMax)));
        mInvLn2 = static_cast<float>(1.0 / std::log(2.0));
        break;
    case kTaperPow10:
        mPow10Min = static_cast<float>(std::pow(10.0, static_cast<double>(mMin)));
        mPow10Max = static_cast<float>(std::pow(10.0, static_cast<double>(mMax)));
        break;
    case kTaperStepped:
        mSteps = StepsFor(mMin, mMax);
        break;
    case kTaperCustom:
        InitCustomTaper();
        break;
    default:
        break;
    }
    SetValue(mDefault);
}

void Parameter::InitCustomTaper() {}

int Parameter::ParseCustom(const char*, int)
{
    return 0;
}

int Parameter::FormatCustomUnit(float*, float*, char*, int)
{
    return 0;
}

int Parameter::FormatCustomNumber(float, float, char*, int)
{
    return 0;
}

float Parameter::CustomFromNormalized(float)
{
    return 0.0f;
}

float Parameter::CustomToNormalized(float)
{
    return 0.0f;
}

void Parameter::SetValue(float real)
{
    mValue = ToNormalized(real);
}

float Parameter::GetValue()
{
    return FromNormalized(mValue);
}

void Parameter::SetValueFromText(const char* text, int length)
{
    if (!text)
        length = 0;
    switch (mUnit) {
    case kUnitOnOff: {
        // The empty text counts as its NUL, which is "any other first character".
        const char first = length > 0 ? text[0] : '\0';
        if (length <= kOnOffShortLength) {
            SetValue(first == '0' ? mMin : mMax);
        } else if (first == '0') {
            SetValue(mMin);
        } else if (first >= '1' && first <= '9') {
            SetValue(mMax);
        } else if (first == 'o' || first == 'O') {
            SetValue(text[1] == 'f' || text[1] == 'F' ? mMin : mMax);
        }
        break;
    }
    case kUnitCustom:
        ParseCustom(text, length);
        break;
    default:
        if (mUnit < kUnitCustom)
            SetValue(ParseNumber(text, length));
        break;
    }
}

void Parameter::GetValueText(char* buffer, int size)
{
    FormatValue(GetValue(), mValue, buffer, size);
}

void Parameter::FormatValue(float real, float normalised, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    char unit[kUnitScratchSize] = {};
    char number[kNumberScratchSize] = {};
    const int unitLength = std::clamp(FormatUnit(&real, &normalised, unit, kUnitScratchSize), 0, kUnitScratchSize - 1);
    const int room = std::min(size - unitLength, kNumberScratchSize);
    int numberLength = std::clamp(FormatNumber(real, normalised, number, room), 0, kNumberScratchSize - 1);
    // A decimal number is empty only when none of its forms left room for the unit: the last form
    // stands whatever its length, and below it may still fit alone, else the text stays empty.
    if (numberLength == 0 && unitLength > 0 && HasDecimalNumber(mUnit)) {
        const int length = CLocale::Format(number, sizeof number, kLastResortFormat, static_cast<double>(real));
        numberLength = length > 0 && length < kNumberScratchSize ? length : 0;
    }
    unit[unitLength] = '\0';
    number[numberLength] = '\0';

    if (unitLength > 0 && Fits(numberLength + 1 + unitLength, size))
        std::snprintf(buffer, static_cast<size_t>(size), "%s %s", number, unit);
    else if (unitLength > 0 && Fits(numberLength + unitLength, size))
        std::snprintf(buffer, static_cast<size_t>(size), "%s%s", number, unit);
    else if (Fits(numberLength, size))
        std::snprintf(buffer, static_cast<size_t>(size), "%s", number);
    else
        buffer[0] = '\0';
}

int Parameter::FormatNumber(float real, float normalised, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    switch (mUnit) {
    case kUnitOnOff:
        return WriteWhole(buffer, size, real == 0.0f ? "Off" : "On");
    case kUnitRatio: {
        if (real == 1.0f)
            return WriteWhole(buffer, size, kRatioInfinite);
        const float ratio = 1.0f / (1.0f - real);
        if (std::fabs(ratio) > kRatioInfiniteAbove)
            return WriteWhole(buffer, size, kRatioInfinite);
        return WriteFirstFitting(buffer, size, kRatioFormats, ratio);
    }
    case kUnitCustom:
        return FormatCustomNumber(real, normalised, buffer, size);
    default:
        if (!HasDecimalNumber(mUnit))
            return 0;
        return WriteFirstFitting(buffer, size, kDecimalFormats, real);
    }
}

int Parameter::FormatUnit(float* real, float* normalised, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const char* text = "";
    double scale = 1.0;
    switch (mUnit) {
    case kUnitSecondsAuto:
        if (*real < kMicroseconds) {
            text = "us";
            scale = kToMicroseconds;
        } else if (*real < kMilliseconds) {
            text = "ms";
            scale = kToMilliseconds;
        } else {
            text = "s";
        }
        break;
    case kUnitSeconds: text = "s"; break;
    case kUnitMilliseconds: text = "ms"; break;
    case kUnitMicroseconds: text = "us"; break;
    case kUnitBPM: text = "BPM"; break;
    case kUnitDecibels: text = "dB"; break;
    case kUnitVolts: text = "V"; break;
    case kUnitAmperes: text = "A"; break;
    case kUnitWatts: text = "W"; break;
    case kUnitOhms: text = "Ohm"; break;
    case kUnitHertzAuto:
        if (*real > kKilohertz) {
            text = "KHz";
            scale = kToKilohertz;
        } else {
            text = "Hz";
        }
        break;
    case kUnitHertz: text = "Hz"; break;
    case kUnitKilohertz: text = "KHz"; break;
    case kUnitPercent: text = "%"; break;
    case kUnitCustom:
        return FormatCustomUnit(real, normalised, buffer, size);
    default:
        break;
    }
    const int length = static_cast<int>(std::strlen(text));
    // A unit text that does not fit is not written, and the value keeps its scale.
    if (!Fits(length, size))
        return 0;
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    if (scale != 1.0)
        *real = static_cast<float>(*real * scale);
    return length;
}

float Parameter::ToNormalized(float real)
{
    const float x = std::min(mMax, std::max(mMin, real));   // a NaN becomes mMin
    switch (mTaper) {
    case kTaperLinear:
        return mMax == mMin ? 1.0f : (x - mMin) / (mMax - mMin);
    case kTaperLn:
    case kTaperLog2:
    case kTaperLog10:
    case kTaperExp:
    case kTaperPow2:
    case kTaperPow10: {
        float lowEnd = mLogMin;
        float highEnd = mLogMax;
        double transformed = 0.0;
        const double xd = x;
        switch (mTaper) {
        case kTaperLn: transformed = std::log(xd); break;
        case kTaperLog2: transformed = std::log(xd) / std::log(2.0); break;
        case kTaperLog10: transformed = std::log10(xd); break;
        case kTaperExp:
            transformed = std::exp(xd);
            lowEnd = mExpMin;
            highEnd = mExpMax;
            break;
        case kTaperPow2:
            transformed = std::pow(2.0, xd);
            lowEnd = mPow2Min;
            highEnd = mPow2Max;
            break;
        default:
            transformed = std::pow(10.0, xd);
            lowEnd = mPow10Min;
            highEnd = mPow10Max;
            break;
        }
        if (highEnd == lowEnd)
            return 1.0f;
        const float span = highEnd - lowEnd;
        return static_cast<float>((transformed - lowEnd) / span);
    }
    case kTaperStepped:
        return (x - mMin) / static_cast<float>(mSteps);
    case kTaperCustom:
        return CustomToNormalized(real);
    default:
        return real;
    }
}

float Parameter::FromNormalized(float normalised)
{
    // A NaN reads as the minimum, like any value below 0.
    const float n = normalised >= 0.0f ? std::min(1.0f, normalised) : 0.0f;
    switch (mTaper) {
    case kTaperLinear:
        return mMin + n * (mMax - mMin);
    case kTaperLn:
        return std::exp(mLogMin + n * (mLogMax - mLogMin));
    case kTaperLog2:
        return static_cast<float>(std::pow(2.0, static_cast<double>(mLogMin + n * (mLogMax - mLogMin))));
    case kTaperLog10:
        return static_cast<float>(std::pow(10.0, static_cast<double>(mLogMin + n * (mLogMax - mLogMin))));
    case kTaperExp:
        return std::log(mExpMin + n * (mExpMax - mExpMin));
    case kTaperPow2:
        return static_cast<float>(std::log(static_cast<double>(mPow2Min + n * (mPow2Max - mPow2Min))) *
                                  static_cast<double>(mInvLn2));
    case kTaperPow10:
        return std::log10(mPow10Min + n * (mPow10Max - mPow10Min));
    case kTaperStepped:
        // Truncated toward zero without an integer conversion, which no range can overflow;
        // adding +0 turns the -0 of a small negative value into 0 as the conversion would.
        return std::trunc(n * static_cast<float>(mSteps) + mMin) + 0.0f;
    case kTaperCustom:
        return CustomFromNormalized(normalised);
    default:
        return normalised;
    }
}

float Parameter::ParseNumber(const char* text, int length)
{
    if (!text || length <= 0)
        return 0.0f;
    // Read as signed bytes, so 128..255 are blanks like the control characters.
    auto isBlank = [](char c) { return static_cast<signed char>(c) <= ' '; };
    int i = 0;
    while (i < length && isBlank(text[i]))
        ++i;

    double x = 0.0;
    double weight = 1.0;
    double multiplier = 1.0;
    bool fraction = false;
    bool negative = false;
    for (; i < length && !isBlank(text[i]); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            if (fraction) {
                weight *= 0.1;
                x += digit * weight;
            } else {
                x = 10.0 * x + digit;
            }
            continue;
        }
        double letterMultiplier = 0.0;
        switch (c) {
        case '.': fraction = true; break;
        case '-': negative = true; break;
        case 'k': case 'K': letterMultiplier = 1000.0; break;
        case 'M': letterMultiplier = 1000000.0; break;
        case 'm': letterMultiplier = 0.001; break;
        case 'u': case 'U': letterMultiplier = 0.000001; break;
        case 'n': case 'N': letterMultiplier = 0.000000001; break;
        default: break;
        }
        if (letterMultiplier != 0.0) {
            multiplier = letterMultiplier;
            fraction = true;
        }
    }
    return static_cast<float>((negative ? -x : x) * multiplier);
}
