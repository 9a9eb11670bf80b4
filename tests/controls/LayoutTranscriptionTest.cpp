// The compiled tables held line by line against a transcription made independently from the same source.
#include "LayoutTableText.h"
#include "controls/LayoutTables.h"
#include "controls/SkinImageNames.h"

#include <gtest/gtest.h>

namespace {

// Pairs a transcription file with the compiled table it must match. The table is a bare pointer,
// so its record count has to travel with it.
struct TranscribedTable {
    const char* file;
    const LayoutRecord* table;
    int count;
};

// The test below walks this list and nothing else, so a layout table gets compared only once it
// has a row here.
const TranscribedTable kTranscribedTables[] = {
    {"layout_main.txt", g_NormalLayoutTable, kNormalLayoutCount},
    {"layout_shrink.txt", g_ShrinkLayoutTable, kShrinkLayoutCount},
    {"layout_ac3.txt", g_AC3LayoutTable, kAC3LayoutCount},
    {"layout_connection_lost.txt", g_ConnectionLostLayoutTable, kConnectionLostLayoutCount},
};

// A fatal assertion leaves only this helper, which must therefore return void. The caller's loop
// then goes on to the next table, so one unreadable file does not hide differences in the others.
void ExpectMatchesTranscription(const std::string& file, const std::vector<std::string>& compiled)
{
    std::vector<TranscriptLine> transcription;
    ASSERT_TRUE(ReadTranscription(std::string(CORVANE_TEST_DATA) + "/" + file, &transcription))
        << "cannot read the transcription " << file;
    const std::string differences = DescribeDifferences(file, transcription, compiled);
    EXPECT_TRUE(differences.empty()) << differences;
}

} // namespace

TEST(LayoutTranscription, EveryTableMatchesItsTranscriptionLineByLine)
{
    for (const TranscribedTable& t : kTranscribedTables) {
        // Failures are raised inside the shared helper, so the trace is what ties them to the
        // table being checked.
        SCOPED_TRACE(t.file);
        ExpectMatchesTranscription(t.file, LayoutTableLines(t.table, t.count));
    }
}

TEST(LayoutTranscription, SkinImageNamesMatchTheirTranscriptionInOrder)
{
    // The names are compared by position, so two swapped names fail even though the set of names
    // is the same.
    ExpectMatchesTranscription("image_names.txt",
                               std::vector<std::string>(g_SkinImageNames, g_SkinImageNames + kSkinImageNameCount));
}

TEST(LayoutTableText, RecordLineWritesLineFeedsAsEscapesAndLinksWithoutTheEnd)
{
    // The initialiser order is id, left, right, top, bottom, which gives `4,17,14,66` in the line.
    // The arguments end in a line feed, so an escaped one stands just before the next bar.
    const LayoutRecord tab{88, 4, 17, 14, 66, "cvInputMixTabButton", 1, 0, "On.bmp\nBackground.bmp\n0\n",
                           Links(179, 46)};
    // Empty arguments leave two bars side by side, and no links give the single `-`.
    const LayoutRecord root{0, 0, 300, 0, 56, "Canvas", -1, 0, "", Links()};
    EXPECT_EQ(LayoutRecordLine(tab), "88|cvInputMixTabButton|1|4,17,14,66|0|On.bmp\\nBackground.bmp\\n0\\n|179,46");
    EXPECT_EQ(LayoutRecordLine(root), "0|Canvas|-1|0,300,0,56|0||-");
}

TEST(LayoutTableText, DifferencesNameTheLineAndTheFields)
{
    // The numbers 3, 4, 7 have a gap, so a report that used the position in the list instead of
    // the stored line number would fail.
    const std::vector<TranscriptLine> transcription = {
        {3, "0|Canvas|-1|0,300,0,56|0||-"},
        {4, "1|cvCanvas|0|0,300,0,56|0|ConnectionLost.bmp|-"},
        {7, "2|cvButton|1|1,2,3,4|0|A|5"},
    };
    // The second line differs in its bottom edge (56 against 57) and in its links (`-` against 7).
    // The third transcription line has no partner here.
    const std::vector<std::string> compiled = {
        "0|Canvas|-1|0,300,0,56|0||-",
        "1|cvCanvas|0|0,300,0,57|0|ConnectionLost.bmp|7",
    };
    const std::string report = DescribeDifferences("t.txt", transcription, compiled);
    EXPECT_NE(report.find("t.txt line 4"), std::string::npos) << report;
    EXPECT_NE(report.find("differs in rectangle, links"), std::string::npos) << report;
    EXPECT_NE(report.find("only in the transcription (line 7)"), std::string::npos) << report;
    EXPECT_EQ(report.find("line 3"), std::string::npos) << report;

    std::vector<TranscriptLine> same;
    for (size_t i = 0; i < compiled.size(); ++i)
        same.push_back({static_cast<int>(i) + 1, compiled[i]});
    EXPECT_EQ(DescribeDifferences("t.txt", same, compiled), "");
}
