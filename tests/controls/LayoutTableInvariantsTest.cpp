// Rules that every layout table keeps, and the differences between the full panel and the smaller panels.
#include "LayoutTableText.h"
#include "controls/LayoutTables.h"
#include "controls/SkinImageNames.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Valid parameter indexes are therefore 0 to 180.
constexpr int kParameterCount = 181;
constexpr int kExpandModeParameter = 40;
constexpr int kInputGroupParameter = 179;

// One table with the values expected of it. The size and background name are written out here
// instead of being read from the table, so that they can be checked against it.
struct Layout {
    const char* name;
    const LayoutRecord* table;
    int count;
    const char* background;
    int width;
    int height;
    // Selects which of the two piece counts in Shape applies.
    bool compact; // the shrink and high-rate tables, derived from the full panel
};

// The order matters: tests address the entries as kLayouts[0] to kLayouts[3], and ClassCounts
// keeps its expected maps in the same order.
const Layout kLayouts[] = {
    {"normal", g_NormalLayoutTable, kNormalLayoutCount, "Background.bmp", 704, 394, false},
    {"shrink", g_ShrinkLayoutTable, kShrinkLayoutCount, "BackgroundShrink.bmp", 456, 373, true},
    {"AC3", g_AC3LayoutTable, kAC3LayoutCount, "BackgroundAC3.bmp", 405, 344, true},
    {"connection lost", g_ConnectionLostLayoutTable, kConnectionLostLayoutCount, "ConnectionLost.bmp", 300, 56,
     false},
};

std::string RecordName(const Layout& layout, int i)
{
    return std::string(layout.name) + " record " + std::to_string(i);
}

// Includes both ends: Range(0, 38) holds 39 values. It is empty when last is below first.
std::set<int> Range(int first, int last)
{
    std::set<int> values;
    for (int v = first; v <= last; ++v)
        values.insert(v);
    return values;
}

std::set<int> Union(std::initializer_list<std::set<int>> sets)
{
    std::set<int> all;
    for (const auto& s : sets)
        all.insert(s.begin(), s.end());
    return all;
}

// Collects the links of all the records up to their end markers. It reads only table and count, so
// a test can pass a Layout that wraps a single record.
std::set<int> BoundParameters(const Layout& layout)
{
    std::set<int> bound;
    for (int i = 0; i < layout.count; ++i)
        for (size_t k = 0; k < LinkCount(layout.table[i]); ++k)
            bound.insert(layout.table[i].links[k]);
    return bound;
}

} // namespace

// Because a record's number is its index, parent can be used directly as an index into the table.
// A parent below its child means that building in table order meets the parent first, and that
// following parents upwards cannot run in a circle.
TEST(LayoutTables, IdsEqualIndexesAndParentsComeFirst)
{
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < layout.count; ++i) {
            const LayoutRecord& r = layout.table[i];
            SCOPED_TRACE(RecordName(layout, i));
            EXPECT_EQ(r.id, i);
            if (i == 0)
                EXPECT_EQ(r.parent, -1);
            else
                EXPECT_TRUE(r.parent >= 0 && r.parent < i) << "parent " << r.parent;
            EXPECT_EQ(r.hidden, 0);
        }
    }
}

TEST(LayoutTables, RootAndBackgroundCoverTheWindowAndEverythingElseDescendsFromTheBackground)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const LayoutRecord& root = layout.table[0];
        // The whole record is compared as one line of text, so class, parent, rectangle, arguments
        // and links are checked together. The full panel's root reads
        // 0|Canvas|-1|0,704,0,394|0||-, with the edges in the order left, right, top, bottom.
        const LayoutRecord& background = layout.table[1];
        EXPECT_EQ(LayoutRecordLine(root),
                  "0|Canvas|-1|0," + std::to_string(layout.width) + ",0," + std::to_string(layout.height) + "|0||-");
        EXPECT_EQ(LayoutRecordLine(background), "1|cvCanvas|0|0," + std::to_string(layout.width) + ",0," +
                                                    std::to_string(layout.height) + "|0|" + layout.background + "|-");
        for (int i = 2; i < layout.count; ++i) {
            // Climbs until the number is 1 or lower. Record 1 is the background; a record hung
            // directly on the root ends at 0 and fails. The climb ends because parents have lower
            // numbers than their children.
            int ancestor = layout.table[i].parent;
            while (ancestor > 1)
                ancestor = layout.table[ancestor].parent;
            EXPECT_EQ(ancestor, 1) << RecordName(layout, i);
        }
    }
}

TEST(LayoutTables, ChildrenLieInsideTheirParents)
{
    for (const Layout& layout : kLayouts) {
        // Starts at 1, because the root's parent is -1 and cannot index the table.
        for (int i = 1; i < layout.count; ++i) {
            const LayoutRecord& r = layout.table[i];
            const LayoutRecord& p = layout.table[r.parent];
            // Touching the parent's edge is allowed, but an empty or reversed rectangle is not. As
            // this holds at each level, each view also lies within the window.
            EXPECT_TRUE(r.left < r.right && r.top < r.bottom) << RecordName(layout, i) << " is empty";
            EXPECT_TRUE(r.left >= p.left && r.right <= p.right && r.top >= p.top && r.bottom <= p.bottom)
                << RecordName(layout, i) << " " << LayoutRecordLine(r) << " leaves its parent "
                << LayoutRecordLine(p);
        }
    }
}

TEST(LayoutTables, LinksEndWithinTheirPlacesAndHoldParameterIndexes)
{
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < layout.count; ++i) {
            const LayoutRecord& r = layout.table[i];
            const size_t count = LinkCount(r);
            // Equality would mean that all the places hold links and none is left for the marker.
            ASSERT_LT(count, kLayoutMaxLinks) << RecordName(layout, i) << " has no end marker";
            for (size_t k = 0; k < count; ++k)
                EXPECT_TRUE(r.links[k] >= 0 && r.links[k] < kParameterCount)
                    << RecordName(layout, i) << " link " << k << " = " << r.links[k];
            // LinkCount stops at the first marker, so a link placed behind it would be ignored
            // without notice. This loop finds such a link.
            for (size_t k = count; k < kLayoutMaxLinks; ++k)
                ASSERT_EQ(r.links[k], kLayoutLinksEnd) << RecordName(layout, i) << " place " << k;
        }
    }
}

TEST(LayoutTables, ArgumentsAreTextPiecesSeparatedByLineFeeds)
{
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < layout.count; ++i) {
            // The bar and the backslash are excluded because LayoutRecordLine separates fields
            // with a bar and writes a line feed as backslash and n. Bytes above 126 fail whether
            // char is signed or not: they are either negative or too large.
            for (const char c : std::string_view(layout.table[i].args))
                EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127 && c != '|' && c != '\\'))
                    << RecordName(layout, i) << " holds byte " << int(c);
        }
    }
}

TEST(LayoutTables, ClassCounts)
{
    const std::map<std::string, int> normal = {
        {"Canvas", 1},        {"cvCanvas", 1},       {"cvLockDisplay", 2},   {"cvTray6", 2},
        {"cvRateLed", 4},     {"cvExtLed", 2},       {"cvExtLed2", 5},       {"cvVSlider2", 8},
        {"cvHSlider", 5},     {"cvAlphaCanvas", 4},  {"cvAlphaButton3", 12}, {"cvAlphaButton", 8},
        {"cvKnob5", 4},       {"cvPushButton", 11},  {"cvButton", 5},        {"cvLinkButton", 4},
        {"cvKnob4", 8},       {"cvSyncButton", 1},   {"cvLogoButton", 1},    {"cvIsXLButton", 4},
        {"cvADATButton", 2},  {"cvFXLed", 4},        {"cvTextButton", 1},    {"cvInputButton", 16},
        {"cvInputMixTabButton", 4}, {"cvADATTray", 1},
    };
    const std::map<std::string, int> shrink = {
        {"Canvas", 1},       {"cvCanvas", 1},      {"cvLockDisplay", 2},   {"cvTray6", 2},
        {"cvRateLed", 4},    {"cvExtLed", 2},      {"cvExtLed2", 5},       {"cvHSlider", 5},
        {"cvAlphaCanvas", 4}, {"cvAlphaButton3", 12}, {"cvAlphaButton", 8}, {"cvKnob5", 4},
        {"cvPushButton", 11}, {"cvButton", 5},     {"cvSyncButton", 1},    {"cvLogoButton", 1},
        {"cvIsXLButton", 4}, {"cvADATButton", 2},  {"cvFXLed", 4},         {"cvTextButton", 1},
    };
    const std::map<std::string, int> ac3 = {
        {"Canvas", 1},       {"cvCanvas", 1},      {"cvLockDisplay", 2},   {"cvTray6", 2},
        {"cvRateLed", 4},    {"cvExtLed", 2},      {"cvExtLed2", 5},       {"cvAlphaCanvas", 4},
        {"cvAlphaButton3", 12}, {"cvAlphaButton", 8}, {"cvKnob5", 4},     {"cvPushButton", 6},
        {"cvButton", 5},     {"cvSyncButton", 1},  {"cvLogoButton", 1},    {"cvIsXLButton", 4},
        {"cvADATButton", 2}, {"cvTextButton", 1},
    };
    const std::map<std::string, int> connectionLost = {{"Canvas", 1}, {"cvCanvas", 1}};
    // Goes by position, so it must list the maps in the order of kLayouts.
    const std::map<std::string, int>* expected[] = {&normal, &shrink, &ac3, &connectionLost};

    for (size_t t = 0; t < std::size(kLayouts); ++t) {
        std::map<std::string, int> counted;
        for (int i = 0; i < kLayouts[t].count; ++i)
            ++counted[kLayouts[t].table[i].className];
        // Comparing whole maps also catches a class that is missing or was not expected, not just
        // a wrong number.
        EXPECT_EQ(counted, *expected[t]) << kLayouts[t].name;
    }
}

TEST(LayoutTables, EachClassGetsTheArgumentPiecesAndLinkPlacesItReads)
{
    // The expected form of a control class's records. Two piece counts are needed because
    // cvADATButton has five pieces in the full panel and six in the compact ones.
    struct Shape {
        size_t pieces;         // in the full panel
        size_t compactPieces;  // in the shrink and high-rate panels
        // A set of allowed link counts, since two classes come in two lengths. For example, a
        // cvAlphaButton3 record may have 5 or 6 links, but not 4.
        std::set<size_t> links;
    };
    const std::map<std::string, Shape> shapes = {
        {"Canvas", {0, 0, {0}}},
        {"cvCanvas", {1, 1, {0}}},
        {"cvLockDisplay", {2, 2, {1}}},
        {"cvTray6", {0, 0, {1}}},
        {"cvRateLed", {5, 5, {2}}},
        {"cvExtLed", {6, 6, {3}}},
        {"cvExtLed2", {7, 7, {4}}},
        {"cvVSlider2", {4, 4, {13}}},
        {"cvHSlider", {4, 4, {1}}},
        {"cvAlphaCanvas", {2, 2, {0}}},
        {"cvAlphaButton3", {3, 3, {5, 6}}}, // the hardware-control button has no flag of its own at link 5
        {"cvAlphaButton", {3, 3, {1}}},
        {"cvKnob5", {5, 5, {6}}},
        {"cvPushButton", {3, 3, {1}}},
        {"cvButton", {3, 3, {1}}},
        {"cvLinkButton", {3, 3, {5}}},
        {"cvKnob4", {6, 6, {9}}},
        {"cvSyncButton", {3, 3, {1}}},
        {"cvLogoButton", {0, 0, {1}}},
        {"cvIsXLButton", {5, 5, {2}}},
        {"cvADATButton", {5, 6, {2}}},
        {"cvFXLed", {5, 5, {1}}},
        {"cvTextButton", {5, 5, {1}}},
        {"cvInputButton", {3, 3, {5}}},
        {"cvInputMixTabButton", {5, 5, {1, 2}}}, // the analogue tab has no input enable
        {"cvADATTray", {3, 3, {1}}},
    };
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < layout.count; ++i) {
            const LayoutRecord& r = layout.table[i];
            const auto shape = shapes.find(r.className);
            // Stops the test at a class without a shape, because the lines below dereference the
            // iterator.
            ASSERT_NE(shape, shapes.end()) << RecordName(layout, i) << " " << r.className;
            EXPECT_EQ(ArgumentPieces(r.args).size(),
                      layout.compact ? shape->second.compactPieces : shape->second.pieces)
                << RecordName(layout, i) << " " << LayoutRecordLine(r);
            EXPECT_EQ(shape->second.links.count(LinkCount(r)), 1u) << RecordName(layout, i) << " " << LayoutRecordLine(r);
        }
    }
}

TEST(LayoutTables, EachLayoutBindsItsOwnSetOfParameters)
{
    // Parameter 40 is the one index that the full panel leaves out. The shrink panel binds it but
    // leaves out 39, and the connection-lost window binds nothing.
    std::set<int> allButExpand = Range(0, kParameterCount - 1);
    allButExpand.erase(kExpandModeParameter);
    EXPECT_EQ(BoundParameters(kLayouts[0]), allButExpand);
    EXPECT_EQ(BoundParameters(kLayouts[1]), Union({Range(0, 38), Range(40, 61), {180}}));
    EXPECT_EQ(BoundParameters(kLayouts[2]), Union({Range(0, 38), Range(41, 52), {180}}));
    EXPECT_EQ(BoundParameters(kLayouts[3]), std::set<int>{});
}

TEST(LayoutTables, InputMixerControlsBindTheGroupSelectorFirstAndOnlyThere)
{
    // Counts occurrences of the selector. A repeat within one record would fail the position
    // check, so 41 occurrences mean 41 records. That equals the total of the classes found in the
    // full panel alone: 8 faders, 8 knobs, 16 input buttons, 4 link buttons, 4 tabs and 1 tray.
    int records = 0;
    for (int i = 0; i < kNormalLayoutCount; ++i) {
        const LayoutRecord& r = g_NormalLayoutTable[i];
        for (size_t k = 0; k < LinkCount(r); ++k) {
            if (r.links[k] != kInputGroupParameter)
                continue;
            EXPECT_EQ(k, 0u) << "normal record " << i;
            ++records;
        }
    }
    EXPECT_EQ(records, 41);
}

TEST(LayoutTables, OnlyTheCompactExpandButtonBindsExpandMode)
{
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < layout.count; ++i) {
            const LayoutRecord& r = layout.table[i];
            // Wraps the one record in a temporary Layout so that BoundParameters can be reused.
            // Only the table pointer and the count of 1 matter to it.
            const bool bindsExpand = BoundParameters({"", &r, 1, "", 0, 0, false}).count(kExpandModeParameter);
            // Record 49 follows from the counterpart list further down: 17 + 4 + 28 records come
            // before the expand button.
            const bool isExpandButton = layout.table == g_ShrinkLayoutTable && i == 49;
            EXPECT_EQ(bindsExpand, isExpandButton) << RecordName(layout, i);
        }
    }
}

TEST(LayoutTables, UnitNameRecordsAreTheTextButtons)
{
    // The connection-lost window is left out, as it has no text button.
    const std::pair<const Layout*, int> unitNames[] = {
        {&kLayouts[0], kNormalUnitNameRecord},
        {&kLayouts[1], kShrinkUnitNameRecord},
        {&kLayouts[2], kAC3UnitNameRecord},
    };
    for (const auto& [layout, record] : unitNames) {
        const LayoutRecord& r = layout->table[record];
        EXPECT_STREQ(r.className, "cvTextButton") << RecordName(*layout, record);
        // The initial text is the last piece. Calling back() needs at least one piece, and the
        // shape table expects five for this class.
        EXPECT_EQ(ArgumentPieces(r.args).back(), "dummy text") << RecordName(*layout, record);
    }
}

TEST(LayoutTables, ImagesNamedAreExactlyTheSkinImages)
{
    // Duplicates collapse in a set, so its size equals the list's length only if no name is
    // repeated.
    const std::set<std::string> skin(g_SkinImageNames, g_SkinImageNames + kSkinImageNameCount);
    EXPECT_EQ(skin.size(), static_cast<size_t>(kSkinImageNameCount)) << "a skin image is listed twice";

    // The pieces that are not images: LED and tab indexes, the ADAT lamps' extra piece, the text
    // view's justification and initial text, and empty pieces.
    const std::set<std::string> texts = {"", "0", "1", "2", "3", "4", "5", "6", "JUSTIFY_LEFT", "dummy text"};
    // Gathers the names met in the tables, so the comparison works both ways: an unknown name
    // fails inside the loop, and a skin image that no table names fails at the end.
    std::set<std::string> used;
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < layout.count; ++i) {
            for (const std::string_view piece : ArgumentPieces(layout.table[i].args)) {
                if (texts.count(std::string(piece)))
                    continue;
                EXPECT_TRUE(skin.count(std::string(piece))) << RecordName(layout, i) << " names " << piece;
                used.insert(std::string(piece));
            }
        }
    }
    EXPECT_EQ(used, skin);
}

TEST(LayoutTables, CompactPanelsRepeatTheirFullPanelCounterparts)
{
    // Counterpart in the full panel of each compact record; -1 where the full panel has none.
    std::vector<int> shrinkCounterparts;
    for (int i = 0; i <= 16; ++i)
        shrinkCounterparts.push_back(i);
    for (int i : {19, 20, 21, 22})
        shrinkCounterparts.push_back(i);
    for (int i = 23; i <= 50; ++i)
        shrinkCounterparts.push_back(i);
    shrinkCounterparts.push_back(-1); // "Expand Mode"
    for (int i : {52, 53, 55, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
                  79, 80, 81, 82, 87})
        shrinkCounterparts.push_back(i);

    std::vector<int> ac3Counterparts;
    for (int i = 0; i <= 16; ++i)
        ac3Counterparts.push_back(i);
    for (int i = 23; i <= 50; ++i)
        ac3Counterparts.push_back(i);
    for (int i : {52, 53, 55, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 75, 80, 81, 82})
        ac3Counterparts.push_back(i);

    // Must hold before the loops below, which index these lists with record numbers and parent
    // numbers from the tables.
    ASSERT_EQ(shrinkCounterparts.size(), static_cast<size_t>(kShrinkLayoutCount));
    ASSERT_EQ(ac3Counterparts.size(), static_cast<size_t>(kAC3LayoutCount));

    const std::pair<const Layout*, const std::vector<int>*> compact[] = {
        {&kLayouts[1], &shrinkCounterparts},
        {&kLayouts[2], &ac3Counterparts},
    };
    for (const auto& [layout, counterparts] : compact) {
        // The pieces that the smaller panels replace.
        const std::map<std::string, std::string> replaced = {
            {"Background.bmp", layout->background},
            {"TargetSyncLed.bmp", "SampleRateLed.bmp"},
            {"WCLKSyncLabelCover.bmp", "ADAT2SyncLabelCover.bmp"},
            {"Phantom1Cover.bmp", "ShrinkPhantom1Cover.bmp"},
            {"Phantom2Cover.bmp", "ShrinkPhantom2Cover.bmp"},
            {"Insert1Cover.bmp", "ShrinkInsert1Cover.bmp"},
            {"Insert2Cover.bmp", "ShrinkInsert2Cover.bmp"},
        };
        for (int i = 0; i < layout->count; ++i) {
            const int full = (*counterparts)[i];
            if (full < 0)
                continue;
            // Class, arguments, links and parent are compared. Rectangles are not, because the
            // smaller panels place their controls differently.
            const LayoutRecord& r = layout->table[i];
            const LayoutRecord& f = g_NormalLayoutTable[full];
            // Rebuilds the expected arguments from the full panel's pieces, swapping whole pieces
            // only. Insert1Cover.bmp becomes ShrinkInsert1Cover.bmp, while a longer name that
            // merely contains it would stay. Empty pieces keep their separators.
            std::string args;
            const auto pieces = ArgumentPieces(f.args);
            for (size_t p = 0; p < pieces.size(); ++p) {
                const auto swap = replaced.find(std::string(pieces[p]));
                args += (p ? "\n" : "") + (swap == replaced.end() ? std::string(pieces[p]) : swap->second);
            }
            // The two ADAT buttons have a sixth piece in the compact panels, 1 for the first and 2
            // for the second, which the full panel's records lack.
            if (full == 69)
                args += "\n1";
            if (full == 70)
                args += "\n2";

            SCOPED_TRACE(RecordName(*layout, i) + " against normal record " + std::to_string(full));
            EXPECT_STREQ(r.className, f.className);
            EXPECT_EQ(r.args, args);
            EXPECT_EQ(r.links, f.links);
            // Parent numbers differ between tables, so the compact parent is translated first:
            // shrink parent 21 is compared as 23. The root's -1 has no list entry and is passed
            // through.
            const int parentCounterpart = r.parent < 0 ? -1 : (*counterparts)[r.parent];
            EXPECT_EQ(parentCounterpart, f.parent);
        }
    }
}
