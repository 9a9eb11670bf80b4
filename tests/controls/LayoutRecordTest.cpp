// The link lists of layout records always end in the marker, wherever they are built.
#include "ZEL/LayoutRecord.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// True as well when first equals kLayoutMaxLinks, because no places are left to check.
bool AllEndMarkersFrom(const LayoutLinks& links, size_t first)
{
    for (size_t k = first; k < kLayoutMaxLinks; ++k)
        if (links[k] != kLayoutLinksEnd)
            return false;
    return true;
}

} // namespace

TEST(LayoutLinks, ListKeepsItsOrderAndEveryPlaceBehindItHoldsTheEnd)
{
    // constexpr makes the compiler evaluate Links, so the list must also be buildable at compile
    // time.
    constexpr LayoutLinks links = Links(179, 62, 63);
    EXPECT_EQ(links[0], 179);
    EXPECT_EQ(links[1], 62);
    EXPECT_EQ(links[2], 63);
    EXPECT_TRUE(AllEndMarkersFrom(links, 3));
}

TEST(LayoutLinks, RecordWithoutLinksBindsNothing)
{
    // Even a record with no initialisers must hold markers. Zeros would bind it to parameter 0,
    // which is a valid index.
    constexpr LayoutRecord unset{};
    constexpr LayoutRecord empty{0, 0, 1, 0, 1, "Canvas", -1, 0, "", Links()};
    EXPECT_EQ(LinkCount(unset), 0u);
    EXPECT_EQ(LinkCount(empty), 0u);
    EXPECT_TRUE(AllEndMarkersFrom(unset.links, 0));
}

TEST(LayoutLinks, CountIncludesIndexesOutsideThePluginAndRepeats)
{
    // Counting stops at the marker and does not judge the values, so 500 and the second 12 both
    // count.
    constexpr LayoutRecord record{0, 0, 1, 0, 1, "cvButton", -1, 0, "", Links(12, 500, 13, 12)};
    EXPECT_EQ(LinkCount(record), 4u);
    EXPECT_EQ(record.links[1], 500);
}

TEST(LayoutLinks, LongestListStillEndsInTheLastPlace)
{
    // Expands to Links(0, 1, ...) with one argument fewer than there are places, which leaves the
    // last place for the marker.
    constexpr LayoutLinks links = []<size_t... I>(std::index_sequence<I...>) {
        return Links(static_cast<int>(I)...);
    }(std::make_index_sequence<kLayoutMaxLinks - 1>{});
    EXPECT_EQ(links[0], 0);
    EXPECT_EQ(links[kLayoutMaxLinks - 2], static_cast<int32_t>(kLayoutMaxLinks - 2));
    EXPECT_EQ(links[kLayoutMaxLinks - 1], kLayoutLinksEnd);
    LayoutRecord record;
    record.links = links;
    EXPECT_EQ(LinkCount(record), kLayoutMaxLinks - 1);
}
