// The sizes and strip layouts that the controls expect of their images.
#pragma once

namespace skin {

// Round 15 x 15 button caps share one mask, so every art lit through it has this size.
constexpr int kCapCell = 15;
constexpr double kCapRadius = 6.2;

// Selector LEDs light a square at the left of their rectangle; the legend stands to its right.
constexpr int kLedCell = 13;
constexpr double kLedRadius = 3.4;

// Knobs: 29 frames from -135 to +135 degrees; the knob is blended 4 pixels in from the track's corner.
constexpr int kKnobFrames = 29;
constexpr int kKnobPitch = 20;
constexpr int kKnobSize = 19;
constexpr int kTrackPitch = 27;
constexpr int kTrackHeight = 25;
constexpr int kKnobInset = 4;
constexpr double kKnobRadius = 8.8;
constexpr double kTrackRadius = 11.4;

// Vertical faders travel a fixed 95 pixels from 2 pixels below their top.
constexpr int kFaderTravel = 95;
constexpr int kFaderTop = 2;
constexpr int kFaderHandleWidth = 21;
constexpr int kFaderHandleHeight = 27;
// Horizontal balance sliders: the handle rides 1 pixel in from the left.
constexpr int kXFaderHandleWidth = 11;
constexpr int kXFaderHandleHeight = 15;
constexpr int kXFaderLeft = 1;

// The two-LED source indicator: the upper LED for the first playback pair, the lower for the second.
constexpr int kSelectorWidth = 13;
constexpr int kSelectorHeight = 21;
constexpr double kSelectorUpperY = 5.5;
constexpr double kSelectorLowerY = 15.5;
constexpr double kSelectorRadius = 3.0;

} // namespace skin
