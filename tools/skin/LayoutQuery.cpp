/*
 * Answers questions about layout records: their newline-separated arguments, rectangle, class and
 * links. Searches go front to back and return the first match, or null.
 */
#include "tools/skin/LayoutQuery.h"

namespace skin {

// The views point into the record's text and must not outlive it. Empty pieces count: "a\n\nb"
// gives three and "a\n" two, but empty text gives none.
std::vector<std::string_view> Pieces(const LayoutRecord& record)
{
    std::vector<std::string_view> out;
    std::string_view rest(record.args);
    if (rest.empty())
        return out;
    for (;;)
    {
        const size_t end = rest.find('\n');
        out.push_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            return out;
        rest.remove_prefix(end + 1);
    }
}

// A missing piece and an empty one look the same to the caller.
std::string_view Piece(const LayoutRecord& record, size_t index)
{
    const std::vector<std::string_view> pieces = Pieces(record);
    return index < pieces.size() ? pieces[index] : std::string_view{};
}

Box RectOf(const LayoutRecord& record)
{
    return Box{double(record.left), double(record.top), double(record.right - record.left),
               double(record.bottom - record.top)};
}

bool IsClass(const LayoutRecord& record, std::string_view className)
{
    return className == record.className;
}

// Out of range gives -1 instead of reading past the links.
int LinkOf(const LayoutRecord& record, size_t index)
{
    return index < LinkCount(record) ? record.links[index] : -1;
}

const LayoutRecord* FindByImage(Layout layout, std::string_view image)
{
    for (const LayoutRecord& rec : layout)
        if (Piece(rec, 0) == image)
            return &rec;
    return nullptr;
}

const LayoutRecord* FindByClass(Layout layout, std::string_view className)
{
    for (const LayoutRecord& rec : layout)
        if (IsClass(rec, className))
            return &rec;
    return nullptr;
}

} // namespace skin
