// The panel's parts drawn at a place: each in every state, so backgrounds and lit art come from one drawing.
#pragma once

#include "tools/skin/Draw.h"

#include <string_view>

namespace skin {

enum class TabState { Unselected, Selected, Disabled };

// A vertical tab of the input-group selector, legend reading upwards.
void GroupTab(cairo_t* cr, Box b, std::string_view legend, TabState state);
// A glass window with a two-line legend that glows while lit.
void Indicator(cairo_t* cr, Box b, std::string_view line1, std::string_view line2, Rgb light, bool lit);
// A small flat key with a legend, as under the unit-name display.
void FlatKey(cairo_t* cr, Box b, std::string_view legend, bool pressed);
// A veil over an unavailable control: dims what lies under the box and greys its lamp.
void CoverVeil(cairo_t* cr, Box b, double lampX, double lampY, double lampR);
void CoverVeilCoverage(cairo_t* cr, Box b, double lampX, double lampY, double lampR);

// Knob frame f of the 29, as a clock angle in degrees.
double KnobFrameAngle(int frame);
// The lit part of a knob's track at one frame: from the left stop, or from twelve o'clock for a pan.
void TrackLight(cairo_t* cr, double cx, double cy, int frame, bool fromCentre);
void TrackGroove(cairo_t* cr, double cx, double cy);

} // namespace skin
