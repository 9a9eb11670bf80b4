/*
 * Draws the panel's tabs, indicators, flat keys, lamp covers and knob tracks with cairo, in the
 * state the caller passes. Nothing is kept between calls, so each state's picture comes from
 * another call. CoverVeil and CoverVeilCoverage belong together: the first paints a cover's
 * colours, the second how strongly it covers, for the same box and lamp. KnobFrameAngle turns a
 * frame number into degrees for TrackLight, which draws over the groove from TrackGroove.
 */
#include "tools/skin/Components.h"

#include "tools/skin/PixelFont.h"
#include "tools/skin/SkinFonts.h"
#include "tools/skin/SkinSizes.h"

#include <cmath>

namespace skin {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCentreFrame = 14;
// Angles count from the top of the knob, so the track runs from -135 to 135 and leaves a gap of 90
// degrees at the bottom.
constexpr double kStartAngle = -135.0;

// Pixel text centred in a box, with a soft glow under it while lit.
void GlowText(cairo_t* cr, Box b, int y, std::string_view text, Rgb ink, bool lit)
{
    // Flooring keeps the bitmap text on whole pixels: in a box 20 wide at 0, a text of width 11
    // starts at 5.
    const int x = static_cast<int>(std::floor(b.x + (b.w - PixelTextWidth(text) + 1) / 2));
    // The glow is the same text at low opacity on all eight neighbouring pixels; the copies
    // overlap and build up, and the sharp text goes on last.
    if (lit)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    DrawPixelText(cr, x + dx, y + dy, text, ink, 0.16);
    DrawPixelText(cr, x, y, text, ink);
}

} // namespace

void GroupTab(cairo_t* cr, Box b, std::string_view legend, TabState state)
{
    const Box body{b.x + 0.5, b.y + 1.5, b.w - 1, b.h - 3};
    RoundRect(cr, body, 2.5);
    if (state == TabState::Selected)
    {
        cairo_pattern_t* p = cairo_pattern_create_linear(b.x, 0, b.x + b.w, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.36, 0.39, 0.43);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.25, 0.27, 0.30);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    else
    {
        SetColour(cr, state == TabState::Disabled ? Hex(0x15171A) : Hex(0x1F2226));
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1.0);
    // Filling used up the path, so the outline has to build it again.
    RoundRect(cr, body, 2.5);
    SetColour(cr, Hex(0x000000), 0.7);
    cairo_stroke(cr);
    if (state == TabState::Selected)
    {
        // The lit stripe on the edge that faces the channel strips.
        cairo_rectangle(cr, b.x + b.w - 3, b.y + 4, 2, b.h - 8);
        SetColour(cr, colour::kAccent);
        cairo_fill(cr);
    }
    const Rgb ink = state == TabState::Selected ? colour::kInk
                    : state == TabState::Disabled ? Hex(0x464B52)
                                                  : colour::kInkDim;
    // The move and the quarter turn must not reach later drawing, so they are undone by the
    // restore. After the turn the legend reads upwards, and the 2.5 shifts its baseline sideways
    // to centre the letters.
    cairo_save(cr);
    cairo_translate(cr, b.x + b.w / 2 + 2.5, b.y + b.h / 2);
    cairo_rotate(cr, -kPi / 2);
    SetColour(cr, ink);
    DrawText(cr, 0, 0, legend, TextStyle{Face::Bold, 7.0, 0.9, 0.4, Align::Centre});
    cairo_restore(cr);
}

void Indicator(cairo_t* cr, Box b, std::string_view line1, std::string_view line2, Rgb light, bool lit)
{
    // Square and opaque to its edges: the lit picture is cut from one background and shown on all three.
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    SetColour(cr, Hex(0x050607));
    cairo_fill(cr);
    const Box glass{b.x + 1, b.y + 1, b.w - 2, b.h - 2};
    RoundRect(cr, glass, 1.5);
    if (lit)
    {
        cairo_pattern_t* p = cairo_pattern_create_radial(b.x + b.w / 2, b.y + b.h / 2, 0, b.x + b.w / 2,
                                                         b.y + b.h / 2, b.w * 0.7);
        // The middle of the glass takes 22 percent of the light's colour and fades to plain glass
        // towards the edge.
        const Rgb haze = Mix(colour::kGlass, light, 0.22);
        cairo_pattern_add_color_stop_rgb(p, 0, haze.r, haze.g, haze.b);
        cairo_pattern_add_color_stop_rgb(p, 1, colour::kGlass.r, colour::kGlass.g, colour::kGlass.b);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    else
    {
        SetColour(cr, colour::kGlass);
        cairo_fill(cr);
    }
    const Rgb ink = lit ? Mix(light, Hex(0xFFFFFF), 0.25) : Hex(0x2C3338);
    // Two lines of 7 rows, 9 apart, take 16 rows in all; a box 24 high leaves 4 above them.
    const int top = static_cast<int>(b.y + (b.h - 16) / 2);
    GlowText(cr, b, top, line1, ink, lit);
    GlowText(cr, b, top + 9, line2, ink, lit);
    // A reflection across the upper half of the glass.
    cairo_rectangle(cr, glass.x, glass.y, glass.w, 1);
    SetColour(cr, Hex(0xFFFFFF), 0.07);
    cairo_fill(cr);
}

void FlatKey(cairo_t* cr, Box whole, std::string_view legend, bool pressed)
{
    // Keys stand side by side in touching rectangles: leave a gap on the right.
    const Box b{whole.x, whole.y, whole.w - 1, whole.h};
    RoundRect(cr, b, 1.5);
    SetColour(cr, pressed ? Mix(colour::kAccent, Hex(0x000000), 0.1) : Hex(0x3A3F46));
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    RoundRect(cr, Box{b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1}, 1.5);
    SetColour(cr, pressed ? Hex(0x000000) : Hex(0xFFFFFF), pressed ? 0.35 : 0.12);
    cairo_stroke(cr);
    // This is the centring GlowText uses, but on the narrowed key, so the gap on the right doesn't
    // pull the legend aside.
    const int x = static_cast<int>(std::floor(b.x + (b.w - PixelTextWidth(legend) + 1) / 2));
    DrawPixelText(cr, x, static_cast<int>(b.y + (b.h - 7) / 2), legend,
                  pressed ? Hex(0x061012) : colour::kInk);
}

void CoverVeil(cairo_t* cr, Box b, double lampX, double lampY, double lampR)
{
    // The veil is painted opaque; how much shows through is left to CoverVeilCoverage.
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    SetColour(cr, colour::kPanelDeep);
    cairo_fill(cr);
    // Clearing the path first keeps the arc from being joined by a line to an earlier point.
    cairo_new_path(cr);
    cairo_arc(cr, lampX, lampY, lampR, 0, 2 * kPi);
    SetColour(cr, Hex(0x17191C));
    cairo_fill(cr);
    // A short bar across the lamp: this choice cannot be made on this unit or at this rate.
    cairo_rectangle(cr, std::floor(lampX - lampR * 0.6), std::floor(lampY), std::ceil(lampR * 1.2), 1);
    SetColour(cr, Hex(0x5A6068));
    cairo_fill(cr);
}

void CoverVeilCoverage(cairo_t* cr, Box b, double lampX, double lampY, double lampR)
{
    RoundRect(cr, b, 2.0);
    // Most of the cover lets 28 percent of what lies below show through.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.72);
    cairo_fill(cr);
    cairo_new_path(cr);
    // The disc is 0.8 larger than the one CoverVeil draws, so that lamp's soft rim is covered
    // fully too.
    cairo_arc(cr, lampX, lampY, lampR + 0.8, 0, 2 * kPi);
    // SOURCE sets the disc's alpha outright instead of blending it over the 0.72; the usual
    // operator is put back for whatever is drawn next.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// The frames mirror about 14: frame 0 gives -135, 12 gives -15, 16 gives 15 and 28 gives 135.
// Nothing limits the range, so the caller must stay within 0 to 28.
double KnobFrameAngle(int frame)
{
    // Frames 13 to 15 cover the few degrees about the centre; the others are 10 degrees apart.
    if (frame <= 12)
        return 10.0 * frame - 135.0;
    if (frame == 13)
        return -6.0;
    if (frame == kCentreFrame)
        return 0.0;
    if (frame == 15)
        return 6.0;
    // The constant differs by 10 from that of the low frames because three frames share the span
    // from -15 to 15, where even steps would need only two.
    return 10.0 * frame - 145.0;
}

void TrackGroove(cairo_t* cr, double cx, double cy)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The faint light arc is wider and 0.6 lower, so a thin edge of it remains visible below the
    // dark groove drawn over it.
    Arc(cr, cx, cy + 0.6, kTrackRadius, kStartAngle, -kStartAngle, 2.6, Hex(0xFFFFFF), 0.07);
    Arc(cr, cx, cy, kTrackRadius, kStartAngle, -kStartAngle, 2.4, colour::kSlot);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void TrackLight(cairo_t* cr, double cx, double cy, int frame, bool fromCentre)
{
    // A light from the centre starts at 0 and may run either way: frame 10 ends at -35, to the
    // left. Otherwise it starts at the lower left end.
    const double from = fromCentre ? 0.0 : kStartAngle;
    const double to = KnobFrameAngle(frame);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Arc(cr, cx, cy, kTrackRadius, from, to, 2.0, colour::kAccent);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The start of the arc always shows, so the lowest setting still reads.
    const double a = ClockAngle(from);
    // With frame 0, or frame 14 from the centre, the arc has no length, and this dot is what
    // remains to be seen.
    cairo_new_path(cr);
    cairo_arc(cr, cx + std::cos(a) * kTrackRadius, cy + std::sin(a) * kTrackRadius, 1.1, 0, 2 * kPi);
    SetColour(cr, colour::kAccent);
    cairo_fill(cr);
}

} // namespace skin
