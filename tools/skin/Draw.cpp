/*
 * Paints the panel's finish and parts by layering translucent fills, gradients and one-pixel
 * strokes on a cairo context. The path, source, line width and line cap belong to the context and
 * carry over from one call to the next, so a shape sets what it relies on and those that switch to
 * round caps switch back. BrushedPanel covers a whole surface and so comes before anything drawn
 * on it; likewise wells and bezels go down before the cap or lens they surround. Light falls from
 * above, so bright upper edges read as raised and dark ones as sunken.
 */
#include "tools/skin/Draw.h"

#include "tools/skin/SkinFonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace skin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A fixed generator, so the grain is the same on every run and every library version.
class Grain
{
public:
    // Zero is a fixed point of the shifts below and would return -1 for ever, so it is replaced by
    // a non-zero constant.
    explicit Grain(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
    // Uniform in [-1, 1].
    double Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        // The low 24 bits are scaled by half their range: 0 gives -1 and 0x7FFFFF gives 0.
        return (mState & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
    }

private:
    uint32_t mState;
};

// Clamps because grain can push a shade outside 0 to 1: 1.02 becomes 260 and is stored as 255. The
// bounds are long to match what lround returns.
uint8_t Channel(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

// Only sets the source and leaves the path alone, so callers may build the path first and fill
// afterwards.
void Radial(cairo_t* cr, double cx, double cy, double r0, double r1, Rgb inner, double a0, Rgb outer, double a1)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, a0);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, a1);
    cairo_set_source(cr, p);
    // The context holds its own reference, so the pattern lives on until the source is replaced.
    cairo_pattern_destroy(p);
}

void Circle(cairo_t* cr, double cx, double cy, double r)
{
    // Without a fresh path, cairo_arc would draw a line from any current point to the start of the
    // circle.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

void FillCircle(cairo_t* cr, double cx, double cy, double r, Rgb colour, double alpha)
{
    Circle(cr, cx, cy, r);
    SetColour(cr, colour, alpha);
    cairo_fill(cr);
}

} // namespace

void SetColour(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Leaves a closed path for the caller to fill or stroke. The radius is cut to half the shorter
// side so that opposite corners cannot overlap: a 10 by 15 box asked for 8 gets 5. cairo_arc joins
// the four corners with the straight sides by itself.
void RoundRect(cairo_t* cr, Box b, double radius)
{
    const double r = std::min({radius, b.w / 2, b.h / 2});
    cairo_new_path(cr);
    cairo_arc(cr, b.x + b.w - r, b.y + r, r, -kPi / 2, 0);
    cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, kPi / 2);
    cairo_arc(cr, b.x + r, b.y + b.h - r, r, kPi / 2, kPi);
    cairo_arc(cr, b.x + r, b.y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Cairo measures from three o'clock and, with y pointing down, turns clockwise. So 0 degrees
// becomes -pi/2, straight up, and 90 becomes 0.
double ClockAngle(double degrees)
{
    return (degrees - 90.0) * kPi / 180.0;
}

// Each row is noise averaged along x, which smears it into horizontal strokes, plus a little noise
// per row and per pixel. All of it comes from one generator, so adding, dropping or reordering a
// call to Next changes the whole picture.
void BrushedPanel(Surface& s, Rgb base, uint32_t seed)
{
    Grain grain(seed);
    const int w = s.Width();
    const int h = s.Height();
    SkinImage out(w, h, SkinImage::Kind::Colour);
    // The spare entries let the window run past the right edge; the last pixel reads index w - 1 +
    // kRun, so kRun must not exceed 64.
    std::vector<double> streak(static_cast<size_t>(w) + 64);
    constexpr int kRun = 23; // the length of one brush stroke, in pixels
    for (int y = 0; y < h; ++y)
    {
        const double rowShade = grain.Next() * 0.006;
        for (double& v : streak)
            v = grain.Next();
        double run = 0;
        for (int i = 0; i < kRun; ++i)
            run += streak[i];
        for (int x = 0; x < w; ++x)
        {
            // A sliding sum: one value enters and one leaves, so the cost per pixel does not grow
            // with kRun. At x = 0 the window moves from entries 0..22 to 1..23.
            run += streak[x + kRun] - streak[x];
            // Brightens the top row by 0.012 and falls evenly to nearly -0.006 at the bottom.
            const double sheen = 0.018 * (1.0 - double(y) / h) - 0.006;
            const double v = rowShade + run / kRun * 0.03 + grain.Next() * 0.004 + sheen;
            out.SetPixel(x, y,
                         (uint32_t(Channel(base.r + v)) << 16) | (uint32_t(Channel(base.g + v)) << 8) |
                             Channel(base.b + v * 1.1));
        }
    }
    s.Put(out, 0, 0);
}

void Recess(cairo_t* cr, Box b, double radius, double depth)
{
    RoundRect(cr, b, radius);
    SetColour(cr, colour::kPanelDeep, depth);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    // Moved in by half a pixel so that the one-pixel line fills whole pixels when the box has
    // whole coordinates.
    RoundRect(cr, Box{b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1}, radius);
    // Dark above and faintly light below makes the edge look sunken; Plate runs its gradient the
    // other way. The pattern is in absolute coordinates, so it has to start at b.y.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.75);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.10);
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
}

// Both layers are translucent, so the colour beneath shows through; a plate that must hide
// something needs an opaque fill first, as StripCover does.
void Plate(cairo_t* cr, Box b, double radius, double edge)
{
    RoundRect(cr, b, radius);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.10);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, edge);
    // Moving in by half the line width keeps the bevel inside the box, however wide it is.
    RoundRect(cr, Box{b.x + edge / 2, b.y + edge / 2, b.w - edge, b.h - edge}, radius);
    p = cairo_pattern_create_linear(0, b.y, 0, b.y + b.h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.55);
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
}

void Screw(cairo_t* cr, double cx, double cy)
{
    // The pale disc sits half a pixel lower, leaving a thin lit crescent under the head.
    FillCircle(cr, cx, cy + 0.5, 3.2, Hex(0xFFFFFF), 0.10);
    Circle(cr, cx, cy, 3.0);
    Radial(cr, cx - 1, cy - 1, 0.3, 3.4, Hex(0x9AA0A8), 1, Hex(0x3A3E44), 1);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    SetColour(cr, Hex(0x1A1C1F), 0.9);
    cairo_move_to(cr, cx - 2.2, cy + 1.2);
    cairo_line_to(cr, cx + 2.2, cy - 1.2);
    cairo_stroke(cr);
}

// For a horizontal rule at a whole y, the offsets centre the dark line on row y and the light one
// on row y + 1, so neither blurs over two rows.
void Rule(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_set_line_width(cr, 1.0);
    SetColour(cr, Hex(0x000000), 0.55);
    cairo_move_to(cr, x0, y0 + 0.5);
    cairo_line_to(cr, x1, y1 + 0.5);
    cairo_stroke(cr);
    SetColour(cr, Hex(0xFFFFFF), 0.08);
    cairo_move_to(cr, x0, y0 + 1.5);
    cairo_line_to(cr, x1, y1 + 1.5);
    cairo_stroke(cr);
}

// Both discs reach under the whole lens, so this has to be drawn before Led or it would cover it.
void LedBezel(cairo_t* cr, double cx, double cy, double r)
{
    FillCircle(cr, cx, cy + 0.4, r + 1.3, Hex(0xFFFFFF), 0.12);
    FillCircle(cr, cx, cy, r + 1.0, Hex(0x050506), 0.95);
}

void Led(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit)
{
    if (lit)
    {
        Circle(cr, cx, cy, r * 2.1);
        // The halo starts inside the lens, at 0.8 r, so no gap shows at the rim; at r it still has
        // an alpha of about 0.47. It ends at 2.1 r, and an image with less room around the lens
        // clips it.
        Radial(cr, cx, cy, r * 0.8, r * 2.1, colour, 0.55, colour, 0.0);
        cairo_fill(cr);
        Circle(cr, cx, cy, r);
        cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.25, cy - r * 0.25, 0, cx, cy, r);
        const Rgb core = Mix(colour, Hex(0xFFFFFF), 0.75);
        const Rgb rim = Mix(colour, Hex(0x000000), 0.25);
        cairo_pattern_add_color_stop_rgb(p, 0, core.r, core.g, core.b);
        cairo_pattern_add_color_stop_rgb(p, 0.55, colour.r, colour.g, colour.b);
        cairo_pattern_add_color_stop_rgb(p, 1, rim.r, rim.g, rim.b);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        return;
    }
    Circle(cr, cx, cy, r);
    const Rgb body = Mix(colour, colour::kLensOff, 0.82);
    // The gradient and the small spot after it are both centred up and to the left, which gives
    // the dark lens a reflection.
    Radial(cr, cx - r * 0.3, cy - r * 0.3, 0, r * 1.2, Mix(body, Hex(0xFFFFFF), 0.10), 1,
           Mix(body, Hex(0x000000), 0.45), 1);
    cairo_fill(cr);
    FillCircle(cr, cx - r * 0.35, cy - r * 0.4, r * 0.32, Hex(0xFFFFFF), 0.22);
}

void CapWell(cairo_t* cr, double cx, double cy, double r)
{
    FillCircle(cr, cx, cy + 0.5, r + 1.0, Hex(0xFFFFFF), 0.10);
    FillCircle(cr, cx, cy, r + 0.8, Hex(0x000000), 0.85);
}

// The state picks the gradient, the rim and the legend colour. The circle is laid down first and
// stays the current path while a branch sets the source, so one fill serves all three.
void ButtonCap(cairo_t* cr, double cx, double cy, double r, CapState state, Rgb light, std::string_view legend)
{
    Circle(cr, cx, cy, r);
    if (state == CapState::Lit)
    {
        const Rgb centre = Mix(light, Hex(0xFFFFFF), 0.45);
        Radial(cr, cx, cy - r * 0.2, 0, r * 1.05, centre, 1, Mix(light, Hex(0x000000), 0.15), 1);
    }
    else if (state == CapState::Pressed)
        Radial(cr, cx, cy + r * 0.3, 0, r * 1.1, Hex(0x4C5158), 1, Hex(0x24272B), 1);
    else
        Radial(cr, cx - r * 0.3, cy - r * 0.45, 0, r * 1.2, Hex(0x6A7078), 1, Hex(0x2A2D32), 1);
    cairo_fill(cr);

    cairo_set_line_width(cr, 1.0);
    Circle(cr, cx, cy, r - 0.5);
    if (state == CapState::Pressed)
        SetColour(cr, Hex(0x000000), 0.55);
    else
        SetColour(cr, Hex(0xFFFFFF), state == CapState::Lit ? 0.35 : 0.14);
    cairo_stroke(cr);

    // A held cap shows its light only as a soft glow in the middle, fading out at 0.55 r.
    if (state == CapState::Pressed)
    {
        Circle(cr, cx, cy, r * 0.55);
        Radial(cr, cx, cy, 0, r * 0.55, light, 0.65, light, 0.0);
        cairo_fill(cr);
    }
    if (legend.empty())
        return;
    TextStyle style{Face::Bold, r * 1.25, 0.9, 0, Align::Centre};
    // Longer legends shrink until they fit inside the cap's rim.
    const double room = r * 2 - 3;
    const double width = TextWidth(cr, legend, style);
    // Scales in proportion to the measured width. With r = 10 the size is 12.5 and the room 17, so
    // a legend 20 wide drops to 12.5 * 17 / 20 = 10.6. The drawing position does not follow the
    // size.
    if (width > room)
        style.size *= room / width;
    if (state == CapState::Lit)
        SetColour(cr, Mix(light, Hex(0x000000), 0.72), 0.9);
    else
        SetColour(cr, colour::kInk, state == CapState::Pressed ? 0.7 : 0.85);
    DrawText(cr, cx + 0.5, cy + r * 0.45, legend, style);
}

void KnobWell(cairo_t* cr, double cx, double cy, double r)
{
    FillCircle(cr, cx, cy + 1.0, r + 0.6, Hex(0x000000), 0.55);
}

void KnobCap(cairo_t* cr, double cx, double cy, double r, double degrees)
{
    // Skirt, then the machined top with a light from the upper left.
    Circle(cr, cx, cy, r);
    Radial(cr, cx - r * 0.4, cy - r * 0.5, 0, r * 1.5, Hex(0x50555C), 1, Hex(0x131416), 1);
    cairo_fill(cr);
    // The top covers 0.74 of the radius, and what stays visible around it is the skirt.
    const double top = r * 0.74;
    Circle(cr, cx, cy, top);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - top, cy - top, cx + top, cy + top);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.56, 0.58, 0.61);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.33, 0.35, 0.38);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.17, 0.18, 0.20);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 0.8);
    Circle(cr, cx, cy, top - 0.4);
    SetColour(cr, Hex(0x000000), 0.45);
    cairo_stroke(cr);

    const double a = ClockAngle(degrees);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColour(cr, Hex(0xF4F6F2));
    // The pointer runs from 0.30 r to 0.88 r, across the top's rim and onto the skirt. With r = 10
    // at 90 degrees it goes from cx + 3 to cx + 8.8.
    cairo_move_to(cr, cx + std::cos(a) * r * 0.30, cy + std::sin(a) * r * 0.30);
    cairo_line_to(cr, cx + std::cos(a) * r * 0.88, cy + std::sin(a) * r * 0.88);
    cairo_stroke(cr);
    // Later strokes on this context would otherwise get round ends too.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void Arc(cairo_t* cr, double cx, double cy, double r, double fromDeg, double toDeg, double width, Rgb c,
         double alpha)
{
    cairo_new_path(cr);
    cairo_set_line_width(cr, width);
    // The angles are sorted because cairo_arc adds full turns to an end that lies before its start
    // and would draw the rest of the circle instead. To cross twelve o'clock, pass -30 and 30, not
    // 330 and 30. The ends take whatever line cap the context has.
    cairo_arc(cr, cx, cy, r, ClockAngle(std::min(fromDeg, toDeg)), ClockAngle(std::max(fromDeg, toDeg)));
    SetColour(cr, c, alpha);
    cairo_stroke(cr);
}

void Slot(cairo_t* cr, Box b)
{
    const double r = std::min(b.w, b.h) / 2;
    // The pale lip shows half a pixel at the top and sides but a full pixel below, like light
    // catching the lower edge.
    RoundRect(cr, Box{b.x - 0.5, b.y - 0.5, b.w + 1, b.h + 1.5}, r + 0.5);
    SetColour(cr, Hex(0xFFFFFF), 0.09);
    cairo_fill(cr);
    RoundRect(cr, b, r);
    SetColour(cr, colour::kSlot);
    cairo_fill(cr);
}

void FaderCap(cairo_t* cr, Box b, bool vertical)
{
    RoundRect(cr, b, 1.8);
    cairo_pattern_t* p = vertical ? cairo_pattern_create_linear(0, b.y, 0, b.y + b.h)
                                  : cairo_pattern_create_linear(b.x, 0, b.x + b.w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.62, 0.64, 0.67);
    cairo_pattern_add_color_stop_rgb(p, 0.12, 0.40, 0.42, 0.45);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.22, 0.23, 0.25);
    cairo_pattern_add_color_stop_rgb(p, 0.88, 0.12, 0.13, 0.14);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.06, 0.06, 0.07);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);

    cairo_set_line_width(cr, 1.0);
    // Rounded down so that the index line fills exactly one row or column.
    const double mid = vertical ? std::floor(b.y + b.h / 2) : std::floor(b.x + b.w / 2);
    const double reach = vertical ? b.h / 2 - 3 : b.w / 2 - 2;
    // Grip lines go outwards in pairs, 3 pixels apart. A vertical cap 30 high at y = 0.5 has mid =
    // 15 and reach = 12, which gives four pairs, the first centred on 12.5 and 18.5. A reach below
    // 3 draws none.
    for (double d = 3; d <= reach; d += 3)
        for (double side : {-1.0, 1.0})
        {
            const double at = mid + side * d + 0.5;
            SetColour(cr, Hex(0x000000), 0.55);
            if (vertical)
            {
                cairo_move_to(cr, b.x + 2, at);
                cairo_line_to(cr, b.x + b.w - 2, at);
            }
            else
            {
                cairo_move_to(cr, at, b.y + 2);
                cairo_line_to(cr, at, b.y + b.h - 2);
            }
            cairo_stroke(cr);
        }
    // The white index line across the middle.
    SetColour(cr, Hex(0xF2F4F0));
    if (vertical)
        cairo_rectangle(cr, b.x + 1, mid, b.w - 2, 1);
    else
        cairo_rectangle(cr, mid, b.y + 1, 1, b.h - 2);
    cairo_fill(cr);
}

void MakersMark(cairo_t* cr, double cx, double cy, double r)
{
    // Drawn first for the panel's logo, whose mark is 14 pixels in radius.
    const double unit = r / 14.0;
    // Set before Arc, which leaves the cap style alone, so the ring's ends come out round as well.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The stroke is 4 units wide and centred 2 units inside r, so its outer edge touches r.
    // Running from 40 to 320 degrees leaves the opening at the top.
    Arc(cr, cx, cy, r - 2 * unit, 40, 320, 4 * unit, colour::kAccent);
    // Has to follow Arc, which sets a line width of its own.
    cairo_set_line_width(cr, 3 * unit);
    cairo_move_to(cr, cx - r * 0.45, cy + r * 0.15);
    cairo_curve_to(cr, cx - r * 0.1, cy - r * 0.35, cx + r * 0.4, cy - r * 0.45, cx + r * 0.95, cy - r * 0.2);
    SetColour(cr, colour::kInk);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

} // namespace skin
