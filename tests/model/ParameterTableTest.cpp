/*
 * Checks the parameter table twice: record by record against a separate text transcription, and
 * through CorvanePlugin, which has to give the expected defaults, normalised values, texts and
 * names. ParseLine turns each transcription line into a Transcribed, and the position of that row
 * is then used as the parameter's index in the table. kCorvaneParameterCount ties the two
 * together, and the list of default runs has to end at the same count. Each plugin test builds its
 * own plugin, so no value set in one reaches another.
 */
#include "model/CorvaneParameterTable.h"
#include "model/CorvanePlugin.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Transcribed {
    int index = -1;
    std::string name;
    float min = 0.0f;
    float max = 0.0f;
    float defaultValue = 0.0f;
    uint32_t unit = 0;
    uint32_t taper = 0;
};

// from_chars ignores the locale and accepts no leading blank or plus sign. Requiring `end` at the
// end of the text also refuses an empty field and trailing characters, such as "1.0x".
template <typename T>
bool ParseField(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// index|name|min|max|default|unit|taper; the name lies between the first bar and the last five.
std::optional<Transcribed> ParseLine(std::string_view line)
{
    // Cutting from the right lets a name contain bars itself: "7|A|B|0|1|0.5|0|0" gives index 7
    // and the name "A|B".
    std::vector<std::string_view> tail;
    std::string_view rest = line;
    for (int i = 0; i < 5; ++i) {
        const size_t bar = rest.rfind('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        // Fields arrive last to first, so each goes to the front; tail[0] ends up as the minimum
        // and tail[4] as the taper.
        tail.insert(tail.begin(), rest.substr(bar + 1));
        rest = rest.substr(0, bar);
    }
    // What is left is "index|name". A line with only five bars has none left here and is refused.
    const size_t first = rest.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    Transcribed t;
    t.name = std::string(rest.substr(first + 1));
    if (!ParseField(rest.substr(0, first), t.index) || !ParseField(tail[0], t.min) || !ParseField(tail[1], t.max) ||
        !ParseField(tail[2], t.defaultValue) || !ParseField(tail[3], t.unit) || !ParseField(tail[4], t.taper))
        return std::nullopt;
    return t;
}

TEST(ParameterTable, MatchesTheIndependentTranscription)
{
    const std::string path = CORVANE_TEST_DATA "/parameters.txt";
    std::ifstream file(path);
    ASSERT_TRUE(file.is_open()) << "the independent transcription is missing: " << path;

    std::vector<Transcribed> rows;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // getline leaves the carriage return of a CRLF file, and ParseField would then refuse the
        // taper field. It has to go before the empty-line check, since a blank CRLF line holds
        // just "\r".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::optional<Transcribed> row = ParseLine(line);
        ASSERT_TRUE(row.has_value()) << path << ":" << lineNumber << ": cannot read \"" << line << '"';
        rows.push_back(*row);
    }
    // Has to stop the test on a mismatch, because the loop below indexes `rows` by the table's
    // count.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kCorvaneParameterCount));

    for (int i = 0; i < kCorvaneParameterCount; ++i) {
        const Transcribed& t = rows[static_cast<size_t>(i)];
        const ParameterDef& def = kCorvaneParameters[i];
        SCOPED_TRACE("parameter " + std::to_string(i));
        // Compares the written index with the row's position, so swapped or repeated lines show up
        // even if the count is right.
        EXPECT_EQ(t.index, i);
        EXPECT_EQ(def.id, static_cast<uint32_t>(i));
        // strnlen keeps the read inside the field when a name fills it without a NUL.
        EXPECT_EQ(std::string(def.name, strnlen(def.name, sizeof def.name)), t.name);
        // Exact comparison works because from_chars gives the float nearest to the written
        // decimal.
        EXPECT_EQ(def.min, t.min);
        EXPECT_EQ(def.max, t.max);
        EXPECT_EQ(def.defaultValue, t.defaultValue);
        EXPECT_EQ(def.unit, t.unit);
        EXPECT_EQ(def.taper, t.taper);
    }
}

// strnlen returns the full field size when it finds no NUL, so a length below that size proves
// there is a terminator.
TEST(ParameterTable, EveryNameEndsInsideItsField)
{
    for (const ParameterDef& def : kCorvaneParameters)
        EXPECT_LT(strnlen(def.name, sizeof def.name), sizeof def.name) << def.id;
}

// A stretch of neighbouring parameters with the same normalised default; both `first` and `last`
// belong to it.
struct DefaultRun {
    int first;
    int last;
    float normalised;
};

TEST(ParameterTable, FreshPluginHoldsTheNormalisedDefaults)
{
    // Every index appears in exactly one run.
    const DefaultRun runs[] = {
        {0, 19, 0.0f},    {20, 23, 1.0f},    {24, 40, 0.0f},    {41, 41, 0.125f},  {42, 45, 0.0f},
        {46, 48, 1.0f},   {49, 52, 0.0f},    {53, 54, 0.5f},    {55, 55, 0.0f},    {56, 56, 0.5f},
        {57, 57, 0.0f},   {58, 58, 0.5f},    {59, 59, 0.0f},    {60, 60, 0.5f},    {61, 61, 0.0f},
        {62, 77, 0.5f},   {78, 133, 0.0f},   {134, 137, 0.5f},  {138, 138, 1.0f},  {139, 154, 0.5f},
        {155, 158, 0.0f}, {159, 174, 0.5f},  {175, 180, 0.0f},
    };
    CorvanePlugin plugin;
    int next = 0;
    for (const DefaultRun& run : runs) {
        // Each run has to start right after the one before: after 20 to 23, `next` is 24. A gap or
        // an overlap stops the test here, and the check after the loop catches a list that ends
        // too early or too late.
        ASSERT_EQ(run.first, next);
        for (int i = run.first; i <= run.last; ++i)
            EXPECT_FLOAT_EQ(plugin.GetParameter(i), run.normalised) << "parameter " << i;
        next = run.last + 1;
    }
    EXPECT_EQ(next, kCorvaneParameterCount);
}

struct RealCase {
    int index;
    float real;
    float normalised;
};

TEST(ParameterTable, SteppedRecordsNormaliseByTheirStepCount)
{
    // The divisor is a power of two, not the width of the range. For parameter 41 the values 4 and
    // 6 give (4 - 1) / 8 = 0.375 and (6 - 1) / 8 = 0.625; for 179 the value 3 gives 3 / 4.
    const RealCase cases[] = {
        {41, 4.0f, 0.375f}, {41, 6.0f, 0.625f}, {179, 3.0f, 0.75f}, {42, 5.0f, 0.625f},
        {43, 2.0f, 0.25f},  {0, 1.0f, 1.0f},    {70, -1.0f, 0.0f},  {70, 0.5f, 0.75f},
    };
    for (const RealCase& c : cases) {
        CorvanePlugin plugin;
        plugin.SetParameterReal(c.index, c.real);
        EXPECT_FLOAT_EQ(plugin.GetParameter(c.index), c.normalised) << "parameter " << c.index;
    }
}

// The texts agree with the runs above, where 44 starts at 0, 62 at 0.5 and 138 at 1.
TEST(ParameterTable, DefaultTexts)
{
    CorvanePlugin plugin;
    char text[32];
    plugin.GetParameterObject(44)->GetValueText(text, sizeof text);
    EXPECT_STREQ(text, "Off");
    plugin.GetParameterObject(62)->GetValueText(text, sizeof text);
    EXPECT_STREQ(text, "0.500");
    plugin.GetParameterObject(138)->GetValueText(text, sizeof text);
    EXPECT_STREQ(text, "On");
}

TEST(ParameterTable, UnnamedRecordsGiveAnEmptyName)
{
    CorvanePlugin plugin;
    for (int index : {35, 43, 49, 50, 180}) {
        char name[64];
        // Leaves no NUL in the buffer, so an empty name can only come from GetParameterName
        // writing the terminator.
        std::memset(name, '#', sizeof name);
        plugin.GetParameterName(index, name, sizeof name);
        EXPECT_STREQ(name, "") << "parameter " << index;
    }
}

} // namespace
