/*
 * Keeps the panel's legend texts in small tables and looks them up by number, or by image name for
 * the caps. A key without an entry gives an empty view, so callers need no separate check. The
 * views point at string literals and stay valid for the whole run.
 */
#include "tools/skin/SkinLabels.h"

namespace skin {
namespace {

struct Legend
{
    int key;
    std::string_view text;
};

constexpr Legend kSettingLegends[] = {
    {24, "LINK LEVELS"},
    {28, "PHANTOM 1-4"},
    {29, "PHANTOM 5-8"},
    {30, "INSERT 1"},
    {31, "INSERT 2"},
    {32, "PSU BOOST"},
    {33, "MIDI THRU"},
    {34, "AC3 PASS"},
    {36, "LOAD"},
    {37, "SAVE"},
    {38, "FLOAT"},
    {39, "SHRINK"},
    {40, "EXPAND"},
    {51, "SOUNDCARD"},
    {52, "TRACKING"},
};

constexpr Legend kRateLegends[] = {
    {1, "44.1k"}, {2, "48k"}, {3, "88.2k"}, {4, "96k"}, {5, "176.4k"}, {6, "192k"},
};

// The keys need not be contiguous: code 1 has no entry here, so SyncLegend(1) is empty.
constexpr Legend kSyncLegends[] = {
    {0, "INT"}, {2, "S/PDIF"}, {3, "ADAT 1"}, {4, "ADAT 2"}, {5, "WCLK"},
};

constexpr Legend kGroupLegends[] = {
    {0, "ANALOG"}, {1, "S/PDIF"}, {2, "ADAT 1"}, {3, "ADAT 2"},
};

constexpr Legend kOutputLegends[] = {
    {0, "OUT 1+2"}, {1, "OUT 3+4"}, {2, "OUT 5+6"}, {3, "OUT 7+8"}, {4, "S/PDIF OUT"},
};

constexpr Legend kSourceLegends[] = {
    {55, "3+4"}, {57, "5+6"}, {59, "7+8"}, {61, "9+10"},
};

// The array size is deduced, so adding a row needs no other change. The first matching key wins.
template <size_t N>
std::string_view Find(const Legend (&table)[N], int key)
{
    for (const Legend& l : table)
        if (l.key == key)
            return l.text;
    return {};
}

} // namespace

std::string_view SettingLegend(int parameter) { return Find(kSettingLegends, parameter); }
std::string_view RateLegend(int code) { return Find(kRateLegends, code); }
std::string_view SyncLegend(int code) { return Find(kSyncLegends, code); }
std::string_view GroupLegend(int group) { return Find(kGroupLegends, group); }
std::string_view OutputLegend(int pair) { return Find(kOutputLegends, pair); }
std::string_view SourceLegend(int parameter) { return Find(kSourceLegends, parameter); }

// Matches the whole file name, case included: "Mute.bmp" gives "M", while "mute.bmp" gives
// nothing.
std::string_view CapLegend(std::string_view art)
{
    struct ArtLegend
    {
        std::string_view art, legend;
    };
    static constexpr ArtLegend kCaps[] = {
        {"Mute.bmp", "M"}, {"Solo.bmp", "S"}, {"Dim.bmp", "D"}, {"Hw.bmp", "H"}, {"Active.bmp", "P"},
    };
    for (const ArtLegend& c : kCaps)
        if (c.art == art)
            return c.legend;
    return {};
}

} // namespace skin
