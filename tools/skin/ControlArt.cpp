/*
 * Renders control images and the masks they are blended through. Paint produces the colour side on
 * a solid background, Coverage the weight side on an alpha surface, and both hand a cairo context
 * to a drawing callback. An art image and its mask are drawn from the same centres and boxes, so a
 * change of geometry on one side has to be made on the other too. The fill colour matters, because
 * it shows wherever a mask is only partly transparent.
 */
#include "tools/skin/ControlArt.h"

#include "tools/skin/Components.h"
#include "tools/skin/SkinFonts.h"
#include "tools/skin/SkinSizes.h"

#include <cmath>

namespace skin {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Half the cell, also passed as the glow radius, so the fade reaches zero just at the cell's edge.
constexpr double kCapCentre = kCapCell / 2.0;
constexpr double kLedCentre = kLedCell / 2.0;

// The callback runs once, before the surface is converted, so lambdas may capture locals by
// reference.
template <typename F>
SkinImage Paint(int width, int height, Rgb fill, F draw)
{
    Surface s(width, height);
    SetColour(s.Cr(), fill);
    cairo_paint(s.Cr());
    draw(s.Cr());
    return s.ToImage();
}

// Whatever the function draws in opaque white becomes full weight in the mask.
template <typename F>
SkinImage Coverage(int width, int height, F draw)
{
    Surface s(width, height, Surface::Format::Alpha);
    cairo_set_source_rgba(s.Cr(), 1, 1, 1, 1);
    draw(s.Cr());
    return s.ToMask();
}

void Disc(cairo_t* cr, double cx, double cy, double r)
{
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
}

// Full weight over the lens, fading out over the glow around it.
void LensCoverage(cairo_t* cr, double cx, double cy, double r, double glow)
{
    // Inside the start circle the gradient pads with its first stop, so the lens gets 0.55 here;
    // the white disc afterwards brings it to full weight, with 0.4 pixels to spare over the rim.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r, cx, cy, glow);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, p);
    Disc(cr, cx, cy, glow);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    Disc(cr, cx, cy, r + 0.4);
}

} // namespace

SkinImage CapArt(CapState state, Rgb light, std::string_view legend)
{
    // The ring outside the cap only shows through the mask's soft edge: lit caps spill their light there.
    const Rgb ring = state == CapState::Lit ? light : Hex(0x000000);
    return Paint(kCapCell, kCapCell, ring, [&](cairo_t* cr) {
        ButtonCap(cr, kCapCentre, kCapCentre, kCapRadius, state, light, legend);
    });
}

// One mask fits every cap state, since CapArt keeps centre and radius the same in all of them.
SkinImage CapMask()
{
    return Coverage(kCapCell, kCapCell, [](cairo_t* cr) { LensCoverage(cr, kCapCentre, kCapCentre, kCapRadius, kCapCentre); });
}

SkinImage LedArt(Rgb colour, bool lit)
{
    return Paint(kLedCell, kLedCell, colour, [&](cairo_t* cr) {
        Led(cr, kLedCentre, kLedCentre, kLedRadius, colour, lit);
    });
}

SkinImage LedMask()
{
    return Coverage(kLedCell, kLedCell, [](cairo_t* cr) { LensCoverage(cr, kLedCentre, kLedCentre, kLedRadius, kLedCentre); });
}

// The image spans the whole indicator but lights one lens; only the height of that lens depends on
// `lower`.
MaskedArt SelectorArt(bool lower)
{
    const double cx = kSelectorWidth / 2.0;
    const double cy = lower ? kSelectorLowerY : kSelectorUpperY;
    // The local name hides the namespace only in plain use; before `::` the compiler still finds
    // the namespace.
    const Rgb colour = colour::kLedAmber;
    return {Paint(kSelectorWidth, kSelectorHeight, colour,
                  [&](cairo_t* cr) { Led(cr, cx, cy, kSelectorRadius, colour, true); }),
            Coverage(kSelectorWidth, kSelectorHeight,
                     [&](cairo_t* cr) { LensCoverage(cr, cx, cy, kSelectorRadius, kSelectorRadius * 2.0); })};
}

// Both halves get the same box and lamp position, so the veil's colour and its weight line up.
MaskedArt CoverArt(int width, int height, double lampX, double lampY, double lampR)
{
    const Box b{0, 0, double(width), double(height)};
    return {Paint(width, height, colour::kPanelDeep, [&](cairo_t* cr) { CoverVeil(cr, b, lampX, lampY, lampR); }),
            Coverage(width, height, [&](cairo_t* cr) { CoverVeilCoverage(cr, b, lampX, lampY, lampR); })};
}

MaskedArt StripCover(int width, int height, std::string_view legend)
{
    const TextStyle style{Face::Bold, 8.0, 0.95, 1.0, Align::Centre};
    const double x = width / 2.0;
    const double y = height / 2.0;
    // The legend sits on a solid plate so the dimmed faders do not run through it.
    auto plate = [&](cairo_t* cr) {
        // Rounding to whole pixels keeps the plate's sides sharp. A legend 40.3 wide gives 41 + 16
        // = 57, and in a strip 100 wide the plate starts at floor(50 - 28.5) = 21.
        const double w = std::ceil(TextWidth(cr, legend, style)) + 16;
        return Box{std::floor(x - w / 2), std::floor(y - 8), w, 15};
    };
    SkinImage art = Paint(width, height, colour::kPanelDeep, [&](cairo_t* cr) {
        const Box b = plate(cr);
        RoundRect(cr, b, 3);
        SetColour(cr, Hex(0x24272C));
        cairo_fill(cr);
        Plate(cr, b, 3);
        SetColour(cr, colour::kInk);
        DrawText(cr, x, y + 3, legend, style);
    });
    // The veil lets 14 percent of the strip through, while the plate is raised to full weight. The
    // plate is measured again on this context and must come out the same as in the art.
    SkinImage mask = Coverage(width, height, [&](cairo_t* cr) {
        RoundRect(cr, Box{2, 2, width - 4.0, height - 4.0}, 4);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.86);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        RoundRect(cr, plate(cr), 3);
        cairo_fill(cr);
    });
    return {art, mask};
}

// Frames run left to right, one every kKnobPitch pixels, each with its cap at the same spot in its
// cell, because KnobMask holds a single frame. The caps are 0.4 wider than that mask, so its soft
// rim still falls on cap colour, and the fill matches the skirt's outer shade.
SkinImage KnobStrip()
{
    return Paint(kKnobFrames * kKnobPitch, kKnobSize, Hex(0x131416), [](cairo_t* cr) {
        for (int f = 0; f < kKnobFrames; ++f)
            KnobCap(cr, f * kKnobPitch + kKnobSize / 2.0, kKnobSize / 2.0, kKnobRadius + 0.4, KnobFrameAngle(f));
    });
}

SkinImage KnobMask()
{
    return Coverage(kKnobSize, kKnobSize, [](cairo_t* cr) { Disc(cr, kKnobSize / 2.0, kKnobSize / 2.0, kKnobRadius); });
}

MaskedArt TrackStrip(bool fromCentre)
{
    const int width = kKnobFrames * kTrackPitch;
    const double cy = kKnobInset + kKnobSize / 2.0;
    // One lambda draws art and mask, so they agree frame by frame. The knob sits kKnobInset inside
    // each track cell, hence the inset in both centre coordinates.
    auto frames = [&](cairo_t* cr) {
        for (int f = 0; f < kKnobFrames; ++f)
            TrackLight(cr, f * kTrackPitch + kKnobInset + kKnobSize / 2.0, cy, f, fromCentre);
    };
    return {Paint(width, kTrackHeight, colour::kAccent, frames), Coverage(width, kTrackHeight, frames)};
}

MaskedArt FaderHandle()
{
    const Box cap{1, 0.5, kFaderHandleWidth - 2.0, kFaderHandleHeight - 2.0};
    return {Paint(kFaderHandleWidth, kFaderHandleHeight, Hex(0x000000), [&](cairo_t* cr) { FaderCap(cr, cap, true); }),
            Coverage(kFaderHandleWidth, kFaderHandleHeight, [&](cairo_t* cr) {
                // The shadow goes first, shifted by 0.5 and 1.5, and the cap then covers it at
                // full weight. Its lower edge lands exactly on the image's: 0.5 + 1.5 + (height -
                // 2) = height, so a larger shift would be cut off.
                RoundRect(cr, Box{cap.x + 0.5, cap.y + 1.5, cap.w, cap.h}, 2);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
                cairo_fill(cr);
                cairo_set_source_rgba(cr, 1, 1, 1, 1);
                RoundRect(cr, cap, 1.8);
                cairo_fill(cr);
            })};
}

MaskedArt XFaderHandle()
{
    const Box cap{0.5, 0.5, kXFaderHandleWidth - 1.0, kXFaderHandleHeight - 1.0};
    return {Paint(kXFaderHandleWidth, kXFaderHandleHeight, Hex(0x000000),
                  [&](cairo_t* cr) { FaderCap(cr, cap, false); }),
            Coverage(kXFaderHandleWidth, kXFaderHandleHeight, [&](cairo_t* cr) {
                // Coverage has already set opaque white, so the shape can be filled directly.
                RoundRect(cr, cap, 1.8);
                cairo_fill(cr);
            })};
}

SkinImage TrayMask(int width, int height)
{
    return Coverage(width, height, [&](cairo_t* cr) {
        const bool vertical = height > width;
        const double t = 4;
        // A bar 4 pixels thick along the longer side, its radius of 2 making the ends round. For
        // 20 by 100 it is 4 wide at x = 8, running from y = 2 to 98; a square counts as
        // horizontal.
        RoundRect(cr, vertical ? Box{(width - t) / 2, 2, t, height - 4.0} : Box{2, (height - t) / 2, width - 4.0, t}, 2);
        cairo_fill(cr);
    });
}

MaskedArt FlatKeyArt(int width, int height, std::string_view legend)
{
    const Box b{0, 0, double(width), double(height)};
    return {Paint(width, height, Hex(0x000000), [&](cairo_t* cr) { FlatKey(cr, b, legend, true); }),
            Coverage(width, height, [&](cairo_t* cr) {
                // One pixel narrower than the art, which keeps the last column out of the blend.
                RoundRect(cr, Box{b.x, b.y, b.w - 1, b.h}, 1.5);
                cairo_fill(cr);
            })};
}

} // namespace skin
