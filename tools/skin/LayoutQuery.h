// Reading the compiled-in layout tables: argument pieces, rectangles, records by class or image.
#pragma once

#include "tools/skin/Draw.h"

#include "ZEL/LayoutRecord.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace skin {

using Layout = std::span<const LayoutRecord>;

std::vector<std::string_view> Pieces(const LayoutRecord& record);
std::string_view Piece(const LayoutRecord& record, size_t index);
Box RectOf(const LayoutRecord& record);
bool IsClass(const LayoutRecord& record, std::string_view className);
int LinkOf(const LayoutRecord& record, size_t index); // -1 when the record has no such link

// The first record whose first argument piece names the image, or null.
const LayoutRecord* FindByImage(Layout layout, std::string_view image);
// The first record of the class, or null.
const LayoutRecord* FindByClass(Layout layout, std::string_view className);
// The smallest box holding every record the predicate accepts; empty when none does.
template <typename P>
Box Bounds(Layout layout, P accept)
{
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (const LayoutRecord& rec : layout)
        if (accept(rec))
        {
            l = std::min(l, double(rec.left));
            t = std::min(t, double(rec.top));
            r = std::max(r, double(rec.right));
            b = std::max(b, double(rec.bottom));
        }
    return r < l ? Box{} : Box{l, t, r - l, b - t};
}

} // namespace skin
