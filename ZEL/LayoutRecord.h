// One view of a compiled-in window layout table: rectangle, class, parent, arguments and parameter links.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Link places per record; the list ends at the first kLayoutLinksEnd, so at most kLayoutMaxLinks - 1 hold
// parameter indexes.
inline constexpr std::size_t kLayoutMaxLinks = 256;
inline constexpr int32_t kLayoutLinksEnd = -1;

using LayoutLinks = std::array<int32_t, kLayoutMaxLinks>;

namespace layout_detail {
// Deliberately not constexpr: reaching it while a table is compiled stops the build.
void LinkMustNotBeNegative();
}

// The link list of a record, in link order. The end marker is appended here and every place behind it
// holds the marker too, so no table can leave a zero-filled tail that binds parameter 0 over and over.
template <typename... Index>
consteval LayoutLinks Links(Index... indexes)
{
    static_assert(sizeof...(Index) < kLayoutMaxLinks, "a link list holds at most 255 parameter indexes");
    LayoutLinks links{};
    std::size_t k = 0;
    for (const int32_t index : {static_cast<int32_t>(indexes)..., kLayoutLinksEnd}) {
        if (k < sizeof...(Index) && index < 0)
            layout_detail::LinkMustNotBeNegative();
        links[k++] = index;
    }
    for (; k < kLayoutMaxLinks; ++k)
        links[k] = kLayoutLinksEnd;
    return links;
}

struct LayoutRecord {
    int32_t id = 0;              // equals the record's index in its table
    int32_t left = 0;            // window pixels, in this order
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    const char* className = "";  // a registered view class
    int32_t parent = -1;         // index of an earlier record, -1 for the root
    uint8_t hidden = 0;
    const char* args = "";       // pieces separated by line feeds; the empty text for none
    LayoutLinks links = Links(); // parameter indexes in link order, ended by kLayoutLinksEnd
};

// Number of link places before the end marker.
constexpr std::size_t LinkCount(const LayoutRecord& record)
{
    std::size_t k = 0;
    while (k < kLayoutMaxLinks && record.links[k] != kLayoutLinksEnd)
        ++k;
    return k;
}
