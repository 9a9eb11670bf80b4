// The hand-drawn glyphs of the panel's bitmap font, from the space to the tilde.
#pragma once

#include <span>

namespace skin {

struct PixelGlyph
{
    char code;
    // Seven rows from the top; '#' is ink. Glyphs start at the left column; their width is their ink.
    const char* rows[7];
};

std::span<const PixelGlyph> PixelFontGlyphs();

} // namespace skin
