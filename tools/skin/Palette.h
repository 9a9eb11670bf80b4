// The skin's colours: one anodised panel, silk-screen inks and the LED colours.
#pragma once

#include <cstdint>

namespace skin {

struct Rgb
{
    double r = 0, g = 0, b = 0;
};

constexpr Rgb Hex(uint32_t v)
{
    return Rgb{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

constexpr Rgb Mix(Rgb a, Rgb b, double t)
{
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

namespace colour {
constexpr Rgb kPanel = Hex(0x2B2E33);        // anodised charcoal
constexpr Rgb kPanelDeep = Hex(0x1C1E22);    // recessed section floors
constexpr Rgb kPanelEdgeLight = Hex(0x4A4F57);
constexpr Rgb kPanelEdgeDark = Hex(0x0E0F11);
constexpr Rgb kInk = Hex(0xD9DCD6);          // silk-screen white
constexpr Rgb kInkDim = Hex(0x8A9099);       // secondary legends and scales
constexpr Rgb kInkFaint = Hex(0x5A6069);
constexpr Rgb kAccent = Hex(0x3FC1C9);       // the maker's teal
constexpr Rgb kSlot = Hex(0x08090A);
constexpr Rgb kCapMetal = Hex(0x6E747C);
constexpr Rgb kCapDark = Hex(0x2F3338);
constexpr Rgb kLensOff = Hex(0x23262A);
constexpr Rgb kGlass = Hex(0x0A1214);        // display windows
constexpr Rgb kDisplayInk = Hex(0x8CF2E2);   // unit-name characters

constexpr Rgb kLedAmber = Hex(0xFFB02E);
constexpr Rgb kLedGreen = Hex(0x5CF26A);
constexpr Rgb kLedRed = Hex(0xFF4036);
constexpr Rgb kLedYellow = Hex(0xFFE04A);
constexpr Rgb kLedBlue = Hex(0x4FA8FF);
constexpr Rgb kLedWhite = Hex(0xE8F4FF);
constexpr Rgb kLedOrange = Hex(0xFF8A2A);
} // namespace colour

} // namespace skin
