// The panel's bitmap font: the glyph sheet and its mask, and the same glyphs set on other images.
#pragma once

#include "tools/skin/Palette.h"
#include "tools/skin/SkinImage.h"

#include <cairo.h>

#include <string_view>

namespace skin {

// The sheet the views read: 20 columns by 5 rows of 7 x 7 cells from character 32.
constexpr int kFontCell = 7;
constexpr int kFontColumns = 20;
constexpr int kFontRows = 5;
constexpr int kFontFirstChar = 32;

SkinImage FontSheet(Rgb ink);
SkinImage FontSheetMask();

// Sets text in the same glyphs with its top-left corner at (x, y); returns its advance.
int DrawPixelText(cairo_t* cr, int x, int y, std::string_view text, Rgb ink, double alpha = 1.0);
int PixelTextWidth(std::string_view text);

} // namespace skin
