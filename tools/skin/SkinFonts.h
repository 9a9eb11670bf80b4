// The DejaVu faces the labels are set in, loaded from their files so no font matching can swap them.
#pragma once

#include <cairo.h>

#include <string_view>

namespace skin {

enum class Face { Regular, Bold };
enum class Align { Left, Centre, Right };

struct TextStyle
{
    Face face = Face::Bold;
    double size = 7.0;     // pixels per em
    double squeeze = 0.86; // horizontal scale: a condensed cut from the one face we can rely on
    double tracking = 0.0; // extra pixels after every character
    Align align = Align::Left;
};

// Loads both faces; false when a font file is missing or unreadable.
bool LoadFonts();

// Draws text with its baseline at y in the current source colour; returns its width.
double DrawText(cairo_t* cr, double x, double y, std::string_view text, const TextStyle& style);
double TextWidth(cairo_t* cr, std::string_view text, const TextStyle& style);

} // namespace skin
