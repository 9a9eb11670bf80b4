/*
 * Checks how Parameter turns values into text within a given capacity and how it reads text back.
 * On the way out the unit is worked out first, because an automatic unit may rescale the value,
 * and then number and unit are fitted together. On the way in ParseNumber handles plain numbers,
 * while on/off parameters match words and custom units use a hook. Guard bytes around the output
 * and heap blocks of exact size for the input make an access beyond the given length visible.
 */
#include "model/Parameter.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Appears in none of the expected texts, so a byte that still holds it has not been written.
constexpr char kGuard = '#';

// Passes `size` as the capacity of a larger, guard-filled buffer. If nothing were written the
// result would be all guards and not an empty string. The normalised argument stays 0, since the
// built-in units take their text from `real`.
std::string ValueText(uint32_t unit, float real, int size, float min = -1e38f, float max = 1e38f)
{
    Parameter p(MakeDef(min, max, 0.0f, unit, kTaperLinear));
    std::vector<char> buffer(96, kGuard);
    p.FormatValue(real, 0.0f, buffer.data(), size);
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

struct TextCase {
    uint32_t unit;
    float real;
    int size;
    const char* text;
};

// The size counts the NUL. For 5 dB, "5.000 dB" needs 9 bytes; at 8 the blank goes and "5.000dB"
// is left, at 7 a decimal goes and "5.00dB" is left, at 4 it is "5dB", and at 3 the unit goes too.
// Rounding to a whole sends a half to the even neighbour, so 0.5 in two bytes is "0".
TEST(ValueText, NumberAndUnitAreJoinedByTheFitRules)
{
    // On/off shows "Off" for exactly 0 and "On" otherwise, NaN included, and a word that does not
    // fit is left out, not cut. The ratio shows 1 / (1 - real): 0.5 gives 2.0 and 2 gives -1.0,
    // while values close to 1, where it would grow without bound, show "OO". Without its decimal
    // the ratio is padded to two characters, hence " 2:1".
    const TextCase cases[] = {
        {kUnitNone, 0.5f, 32, "0.500"},
        {kUnitNone, 0.5f, 6, "0.500"},
        {kUnitNone, 0.5f, 5, "0.50"},
        {kUnitNone, 0.5f, 4, "0.5"},
        {kUnitNone, 0.5f, 2, "0"},
        {kUnitNone, 0.5f, 1, ""},
        {kUnitNone, -1234.5f, 32, "-1234.500"},
        {kUnitNone, 1e30f, 64, "1000000015047466219876688855040.000"},
        {kUnitDecibels, 5.0f, 32, "5.000 dB"},
        {kUnitDecibels, 5.0f, 8, "5.000dB"},
        {kUnitDecibels, 5.0f, 7, "5.00dB"},
        {kUnitDecibels, 5.0f, 4, "5dB"},
        {kUnitDecibels, 5.0f, 3, "5"},
        {kUnitDecibels, 10000.0f, 7, "10000"},   // no room for the unit: the number alone
        {kUnitDecibels, 12345.0f, 5, ""},        // not even the whole number fits
        {kUnitOhms, 47.0f, 32, "47.000 Ohm"},
        {kUnitPercent, 50.0f, 32, "50.000 %"},
        {kUnitSecondsAuto, 0.5f, 32, "0.500 s"},
        {kUnitSecondsAuto, 0.0005f, 32, "0.500 ms"},
        {kUnitSecondsAuto, 0.0000005f, 32, "0.500 us"},
        {kUnitHertzAuto, 1500.0f, 32, "1.500 KHz"},
        {kUnitHertzAuto, 1000.0f, 32, "1000.000 Hz"},
        {kUnitOnOff, 0.0f, 32, "Off"},
        {kUnitOnOff, 1.0f, 32, "On"},
        {kUnitOnOff, 0.25f, 32, "On"},
        {kUnitOnOff, kNaN, 32, "On"},
        {kUnitOnOff, 0.0f, 3, ""},
        {kUnitRatio, 0.5f, 32, "2.0:1"},
        {kUnitRatio, 1.0f, 32, "OO:1"},
        {kUnitRatio, 0.995f, 32, "OO:1"},
        {kUnitRatio, 2.0f, 32, "-1.0:1"},
        {kUnitRatio, 0.5f, 5, " 2:1"},
        {kUnitRatio, 0.5f, 4, " 2"},
        {kUnitRatio, 0.5f, 2, ""},
        {kUnitCustom, 5.0f, 32, ""},
        {18, 5.0f, 32, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ValueText(c.unit, c.real, c.size), c.text) << "unit " << c.unit << " real " << c.real << " size " << c.size;
}

// When no number form leaves room for the unit, the number rounded to a whole stands alone if that
// fits, even where a form with decimals would fit alone; when not even that fits, nothing.
TEST(ValueText, NumberWithoutRoomForItsUnitFallsBackToTheWholeNumber)
{
    // In six bytes "124KHz" does not fit, as it needs seven, so "124" stands alone even though
    // "123.5" would fit exactly. Nine bytes are just enough for "123.5KHz".
    const TextCase cases[] = {
        {kUnitKilohertz, 123.5f, 6, "124"},
        {kUnitKilohertz, 123.5f, 7, "124KHz"},
        {kUnitKilohertz, 123.5f, 9, "123.5KHz"},
        {kUnitOhms, 47.25f, 5, "47"},
        {kUnitBPM, 99.75f, 6, "100"},
        {kUnitHertzAuto, 1234.5f, 4, "1"},   // rescaled to 1.2345 KHz first
        {kUnitKilohertz, 123456.0f, 7, "123456"},
        {kUnitKilohertz, 123456.0f, 6, ""},
        {kUnitOhms, 47.25f, 2, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ValueText(c.unit, c.real, c.size), c.text) << "unit " << c.unit << " real " << c.real << " size " << c.size;
}

TEST(ValueText, GetValueTextReadsTheStoredValue)
{
    Parameter level(MakeDef(0.0f, 1.0f, 0.5f, kUnitNone, kTaperLinear));
    // "0.500" needs six bytes; "0.5" and its NUL fill these four exactly.
    char text[4];
    level.GetValueText(text, sizeof text);
    EXPECT_STREQ(text, "0.5");

    Parameter onOff(MakeDef(0.0f, 1.0f, 0.0f, kUnitOnOff, kTaperStepped));
    char word[8];
    onOff.GetValueText(word, sizeof word);
    EXPECT_STREQ(word, "Off");
    onOff.SetValue(1.0f);
    onOff.GetValueText(word, sizeof word);
    EXPECT_STREQ(word, "On");
}

// Tries each unit and value with every capacity from -2 to 48. A capacity of zero or less must
// leave the whole buffer untouched.
TEST(ValueText, NeverWritesPastTheCapacity)
{
    const uint32_t units[] = {kUnitNone, kUnitSecondsAuto, kUnitBPM, kUnitOhms, kUnitHertzAuto,
                              kUnitOnOff, kUnitRatio, kUnitCustom, 18};
    const float values[] = {0.0f, 0.5f, -0.75f, 1234.5678f, -3e38f, 3e38f, 0.0000005f, kNaN};
    for (uint32_t unit : units) {
        for (float value : values) {
            for (int size = -2; size <= 48; ++size) {
                Parameter p(MakeDef(-3.4e38f, 3.4e38f, 0.0f, unit, kTaperLinear));
                p.SetValue(value);
                std::vector<char> buffer(64, kGuard);
                char* start = buffer.data() + 8;   // room before the buffer to catch writes there
                p.GetValueText(start, size);
                const int capacity = size > 0 ? size : 0;
                // `start` lies 8 bytes into a block of 64, so 56 is the end of the block as seen
                // from there.
                for (int i = capacity; i < 56; ++i)
                    ASSERT_EQ(start[i], kGuard) << "unit " << unit << " value " << value << " size " << size;
                for (int i = -8; i < 0; ++i)
                    ASSERT_EQ(start[i], kGuard);
                if (capacity > 0) {
                    // strnlen returns the capacity itself when there is no NUL, so the text has to
                    // end strictly inside it.
                    ASSERT_LT(static_cast<int>(strnlen(start, static_cast<size_t>(capacity))), capacity);
                }
            }
        }
    }
}

// Six digits and a NUL need 7 bytes. In 4 bytes only the NUL is written and the result is 0, which
// is why the second byte still holds its guard; the result never counts the NUL.
TEST(ValueText, NumberTextIsLeftEmptyRatherThanCut)
{
    Parameter p(MakeDef(0.0f, 1e6f, 0.0f, kUnitNone, kTaperLinear));
    char buffer[8];
    std::memset(buffer, kGuard, sizeof buffer);
    EXPECT_EQ(p.FormatNumber(123456.0f, 0.0f, buffer, 4), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(buffer[1], kGuard);
    EXPECT_EQ(p.FormatNumber(123456.0f, 0.0f, buffer, 7), 6);
    EXPECT_STREQ(buffer, "123456");
    EXPECT_EQ(p.FormatNumber(1.0f, 0.0f, buffer, 0), 0);
    // Capacity 0 does not even write a NUL, so the '1' from the call before is still there. This
    // depends on the order of the calls.
    EXPECT_EQ(buffer[0], '1');
}

// `scaled` is what the value must be after the call, in the unit that was written.
struct UnitCase {
    uint32_t unit;
    float real;
    const char* text;
    float scaled;
};

// Automatic seconds choose the unit by size: 0.002 stays in seconds, 0.0005 becomes 0.5 ms and
// 0.0000005 becomes 0.5 us. A negative value falls below every threshold, so -1 becomes -1000000
// us. Automatic hertz switch only above 1000, so 1000 itself stays in Hz. The fixed units never
// rescale.
TEST(UnitText, EachCodeHasItsText)
{
    const UnitCase cases[] = {
        {kUnitNone, 2.0f, "", 2.0f},
        {kUnitSecondsAuto, 2.0f, "s", 2.0f},
        {kUnitSecondsAuto, 0.002f, "s", 0.002f},
        {kUnitSecondsAuto, 0.0005f, "ms", 0.5f},
        {kUnitSecondsAuto, 0.0000005f, "us", 0.5f},
        {kUnitSecondsAuto, -1.0f, "us", -1000000.0f},
        {kUnitSeconds, 0.0005f, "s", 0.0005f},
        {kUnitMilliseconds, 2.0f, "ms", 2.0f},
        {kUnitMicroseconds, 2.0f, "us", 2.0f},
        {kUnitBPM, 120.0f, "BPM", 120.0f},
        {kUnitDecibels, -6.0f, "dB", -6.0f},
        {kUnitVolts, 2.0f, "V", 2.0f},
        {kUnitAmperes, 2.0f, "A", 2.0f},
        {kUnitWatts, 2.0f, "W", 2.0f},
        {kUnitOhms, 2.0f, "Ohm", 2.0f},
        {kUnitHertzAuto, 1500.0f, "KHz", 1.5f},
        {kUnitHertzAuto, 1000.0f, "Hz", 1000.0f},
        {kUnitHertz, 5000.0f, "Hz", 5000.0f},
        {kUnitKilohertz, 5.0f, "KHz", 5.0f},
        {kUnitOnOff, 1.0f, "", 1.0f},
        {kUnitPercent, 50.0f, "%", 50.0f},
        {kUnitRatio, 0.5f, "", 0.5f},
        {kUnitCustom, 2.0f, "", 2.0f},
        {18, 2.0f, "", 2.0f},
        {0xFFFFFFFFu, 2.0f, "", 2.0f},
    };
    for (const UnitCase& c : cases) {
        Parameter p(MakeDef(-1e9f, 1e9f, 0.0f, c.unit, kTaperLinear));
        char buffer[32] = {};
        // A copy, because FormatUnit writes the rescaled value back through the pointer.
        float real = c.real;
        float normalised = 0.25f;
        EXPECT_EQ(p.FormatUnit(&real, &normalised, buffer, sizeof buffer), static_cast<int>(std::strlen(c.text)))
            << "unit " << c.unit;
        EXPECT_STREQ(buffer, c.text) << "unit " << c.unit;
        EXPECT_FLOAT_EQ(real, c.scaled) << "unit " << c.unit;
        EXPECT_EQ(normalised, 0.25f);
    }
}

// Writing the unit and rescaling have to go together: a value turned into 0.5 without its "ms"
// would read as half a second. "ms" needs 3 bytes with its NUL, so 2 change nothing.
TEST(UnitText, UnitThatDoesNotFitIsNotWrittenNorRescaled)
{
    Parameter seconds(MakeDef(0.0f, 1.0f, 0.0f, kUnitSecondsAuto, kTaperLinear));
    char buffer[4];
    std::memset(buffer, kGuard, sizeof buffer);
    float real = 0.0005f;
    float normalised = 0.0f;
    EXPECT_EQ(seconds.FormatUnit(&real, &normalised, buffer, 2), 0);
    EXPECT_EQ(real, 0.0005f);
    EXPECT_EQ(buffer[0], kGuard);
    EXPECT_EQ(seconds.FormatUnit(&real, &normalised, buffer, 3), 2);
    EXPECT_STREQ(buffer, "ms");
    EXPECT_FLOAT_EQ(real, 0.5f);
}

// Replaces the three text hooks with versions whose effect shows in the result: the unit hook
// doubles the value, and the number hook puts it in angle brackets.
class CustomUnit : public Parameter {
public:
    using Parameter::Parameter;
    // Stays at -1 until the parse hook has been called.
    int parsedLength = -1;

    int ParseCustom(const char*, int length) override
    {
        parsedLength = length;
        // With 0 returned the stored value does not change, which the test checks by reading 3
        // again.
        return 0;
    }
    int FormatCustomUnit(float* real, float*, char* buffer, int size) override
    {
        *real *= 2.0f;
        return std::snprintf(buffer, static_cast<size_t>(size), "px");
    }
    int FormatCustomNumber(float real, float, char* buffer, int size) override
    {
        return std::snprintf(buffer, static_cast<size_t>(size), "<%d>", static_cast<int>(real));
    }
};

TEST(UnitText, CustomUnitGoesThroughTheHooks)
{
    // The default 3 appears as 6, which shows that the unit hook runs before the number hook and
    // that its change to `real` is passed on.
    CustomUnit p(MakeDef(0.0f, 10.0f, 3.0f, kUnitCustom, kTaperLinear));
    char buffer[16];
    p.GetValueText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "<6> px");
    p.SetValueFromText("abc", 3);
    EXPECT_EQ(p.parsedLength, 3);
    EXPECT_FLOAT_EQ(p.GetValue(), 3.0f);
}

// Some toolkits set the process locale from the environment; a comma locale must not leak in.
TEST(ValueText, ReadsTheSameUnderACommaDecimalLocale)
{
    // Spellings of locale names differ between systems; the first one that loads is enough.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "de_DE"};
    locale_t comma = static_cast<locale_t>(nullptr);
    for (const char* name : names) {
        // Returns null for a locale that is not installed. The mask replaces just the number
        // formatting, which holds the decimal sign.
        comma = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
        if (comma)
            break;
    }
    if (!comma)
        GTEST_SKIP() << "no comma-decimal locale is installed";
    // uselocale changes the calling thread alone, not the process.
    const locale_t previous = uselocale(comma);
    const std::string text = ValueText(kUnitDecibels, 0.5f, 32);
    const float parsed = Parameter::ParseNumber("2.5", 3);
    // Restored before the comparisons, so that they run under the usual locale, and before
    // freelocale, because a locale must not be freed while it is in use.
    uselocale(previous);
    freelocale(comma);
    EXPECT_EQ(text, "0.500 dB");
    EXPECT_EQ(parsed, 2.5f);
}

// `length` is kept apart from the text so that it can be shorter than the text, zero or negative.
struct ParseCase {
    std::string text;
    int length;
    float value;
};

// Every text lies in a heap block of exactly its length, without a NUL, so a read past
// the given length shows up under the address sanitizer.
float ParseExact(const std::string& text, int length)
{
    std::vector<char> bytes(text.begin(), text.end());
    // An empty vector has no byte to point at, so null is passed for it.
    return Parameter::ParseNumber(bytes.empty() ? nullptr : bytes.data(), length);
}

TEST(ParseNumber, ReadsDigitsSignsAndMultipliers)
{
    const ParseCase cases[] = {
        {"  -1.5k", 7, -1500.0f},
        {"4k7", 3, 4700.0f},
        {"2m", 2, 0.002f},
        {"1e3", 3, 13.0f},
        {"5 dB", 4, 5.0f},
        {"12.25", 5, 12.25f},
        {"3-", 2, -3.0f},
        {"1.2.3", 5, 1.23f},
        {"1k2M", 4, 1200000.0f},
        {"12u", 3, 0.000012f},
        {"3n", 2, 0.000000003f},
        {"7U", 2, 0.000007f},
        {"2K", 2, 2000.0f},
        {"abc", 3, 0.0f},
        {"\x80\xff" "42", 4, 42.0f},   // bytes 128..255 are blanks
        {"4\xc3" "2", 3, 4.0f},
        {"\t\n9", 3, 9.0f},
    };
    for (const ParseCase& c : cases)
        EXPECT_FLOAT_EQ(ParseExact(c.text, c.length), c.value) << '"' << c.text << '"';
}

// "  5" with length 2 holds only blanks and gives 0, although a digit follows. A length of zero or
// less reads nothing, and a null pointer gives 0 even with a positive length.
TEST(ParseNumber, NeverReadsPastItsLength)
{
    const ParseCase cases[] = {
        {"", 0, 0.0f},
        {" ", 1, 0.0f},
        {"     ", 5, 0.0f},
        {"  5", 2, 0.0f},
        {"12345", 3, 123.0f},
        {"9", 0, 0.0f},
        {"9", -4, 0.0f},
    };
    for (const ParseCase& c : cases)
        EXPECT_FLOAT_EQ(ParseExact(c.text, c.length), c.value) << '"' << c.text << "\" length " << c.length;
    EXPECT_EQ(Parameter::ParseNumber(nullptr, 5), 0.0f);
}

// "4k7" is 4700 and is held to the maximum 10. A text without digits counts as 0 and replaces the
// value; it does not leave the old one in place.
TEST(TextInput, NumbersAreClampedToTheRange)
{
    Parameter p(MakeDef(-10.0f, 10.0f, 0.0f, kUnitDecibels, kTaperLinear));
    p.SetValueFromText("-2.5 dB", 7);
    EXPECT_FLOAT_EQ(p.GetValue(), -2.5f);
    p.SetValueFromText("4k7", 3);
    EXPECT_FLOAT_EQ(p.GetValue(), 10.0f);
    p.SetValueFromText("none", 4);
    EXPECT_FLOAT_EQ(p.GetValue(), 0.0f);
}

// What a text should do to the value: go to one end of the range or leave it alone.
enum class Pick { Min, Max, Unchanged };

struct OnOffCase {
    std::string text;
    int length;
    Pick pick;
};

// A leading 0 or the word "off" in any case selects the minimum. Other texts starting with a digit
// or an o select the maximum, so "of" counts as on, and so does an empty text. Anything else
// changes nothing, including " On", because leading blanks are not skipped here.
TEST(TextInput, OnOffWordsSelectTheEnds)
{
    const OnOffCase cases[] = {
        {"Off", 3, Pick::Min},   {"OFF", 3, Pick::Min},     {"off", 3, Pick::Min},  {"0", 1, Pick::Min},
        {"0xyz", 4, Pick::Min},  {"On", 2, Pick::Max},      {"1", 1, Pick::Max},    {"9x", 2, Pick::Max},
        {"of", 2, Pick::Max},    {"ON!", 3, Pick::Max},     {"5abc", 4, Pick::Max}, {"xyz", 3, Pick::Unchanged},
        {" On", 3, Pick::Unchanged},
        {"", 0, Pick::Max},
        {"0", 0, Pick::Max},     // an empty text, whatever lies beyond its length
    };
    for (const OnOffCase& c : cases) {
        // Linear so that an unchanged value (the middle) is told apart from both ends.
        Parameter p(MakeDef(2.0f, 4.0f, 3.0f, kUnitOnOff, kTaperLinear));
        std::vector<char> bytes(c.text.begin(), c.text.end());
        p.SetValueFromText(bytes.empty() ? nullptr : bytes.data(), c.length);
        // Matches the range and default given above: 2 and 4 are the ends and 3 is the untouched
        // middle.
        const float expected = c.pick == Pick::Min ? 2.0f : c.pick == Pick::Max ? 4.0f : 3.0f;
        EXPECT_FLOAT_EQ(p.GetValue(), expected) << '"' << c.text << "\" length " << c.length;
    }
}

// "2" is a valid number inside the range, so the value staying at 5 shows that the unit code alone
// decides whether text is read.
TEST(TextInput, UnknownUnitIgnoresText)
{
    Parameter p(MakeDef(0.0f, 10.0f, 5.0f, 18, kTaperLinear));
    p.SetValueFromText("2", 1);
    EXPECT_FLOAT_EQ(p.GetValue(), 5.0f);
}

} // namespace
