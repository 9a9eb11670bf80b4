// The control images that do not depend on a background: caps, LEDs, knob and fader strips, covers, font.
#pragma once

#include "tools/skin/Draw.h"
#include "tools/skin/SkinImage.h"

#include <string_view>

namespace skin {

// An art image and the mask it is blended through; both the same size.
struct MaskedArt
{
    SkinImage art;
    SkinImage mask;
};

SkinImage CapArt(CapState state, Rgb light, std::string_view legend);
SkinImage CapMask();

SkinImage LedArt(Rgb colour, bool lit);
SkinImage LedMask();
// The two-LED source indicator with its upper or lower LED lit.
MaskedArt SelectorArt(bool lower);

// A veil over a control of the given size whose lamp sits at (lampX, lampY).
MaskedArt CoverArt(int width, int height, double lampX, double lampY, double lampR);
// The veil over the input strips that a group with fewer channels leaves unused.
MaskedArt StripCover(int width, int height, std::string_view legend);

SkinImage KnobStrip();
SkinImage KnobMask();
MaskedArt TrackStrip(bool fromCentre);

MaskedArt FaderHandle();
MaskedArt XFaderHandle();
// The shape of a slider's tray; the sliders do not read it, but their layouts name it.
SkinImage TrayMask(int width, int height);

MaskedArt FlatKeyArt(int width, int height, std::string_view legend);

} // namespace skin
