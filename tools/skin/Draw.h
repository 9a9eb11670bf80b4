// Drawing primitives shared by every image family: panel finish, bevels, LEDs, caps, knobs.
#pragma once

#include "tools/skin/Palette.h"
#include "tools/skin/Surface.h"

#include <cairo.h>

#include <string_view>

namespace skin {

struct Box
{
    double x = 0, y = 0, w = 0, h = 0;
};

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundRect(cairo_t* cr, Box b, double radius);
// Radians for an angle in degrees measured clockwise from twelve o'clock.
double ClockAngle(double degrees);

// Brushed, anodised metal over the whole surface; the same seed gives the same grain.
void BrushedPanel(Surface& s, Rgb base, uint32_t seed);
// A section pressed into the panel, or a plate standing on it.
void Recess(cairo_t* cr, Box b, double radius, double depth = 0.55);
// `edge`: the width of the bevel line, in pixels.
void Plate(cairo_t* cr, Box b, double radius, double edge = 1.0);
void Screw(cairo_t* cr, double cx, double cy);
// A hairline with a highlight under it, like an engraved rule.
void Rule(cairo_t* cr, double x0, double y0, double x1, double y1);

// A round LED lens; lit ones glow past their rim.
void Led(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit);
void LedBezel(cairo_t* cr, double cx, double cy, double r);

enum class CapState { Off, Lit, Pressed };
// A round illuminated push cap with an optional legend.
void ButtonCap(cairo_t* cr, double cx, double cy, double r, CapState state, Rgb light, std::string_view legend);
void CapWell(cairo_t* cr, double cx, double cy, double r);

// A knob seen from above with its pointer at the given clock angle.
void KnobCap(cairo_t* cr, double cx, double cy, double r, double degrees);
void KnobWell(cairo_t* cr, double cx, double cy, double r);
// An arc between two clock angles.
void Arc(cairo_t* cr, double cx, double cy, double r, double fromDeg, double toDeg, double width, Rgb c,
         double alpha = 1.0);

// The maker's mark within a circle of radius r: an open ring with a wing swept across it. Its strokes grow
// with r, so the same mark serves the panel's logo and the application's icon.
void MakersMark(cairo_t* cr, double cx, double cy, double r);

// A slot a fader cap runs in, vertical when h > w.
void Slot(cairo_t* cr, Box b);
// A fader cap filling the box; vertical caps have horizontal grip lines.
void FaderCap(cairo_t* cr, Box b, bool vertical);

} // namespace skin
