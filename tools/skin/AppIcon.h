// The application's icon for the desktop: the maker's mark on a panel plate, as hicolor PNGs and an SVG.
#pragma once

#include <cairo.h>

#include <array>
#include <string>

namespace app_icon {

// The icon's name in the theme, which the desktop entry gives as its Icon.
constexpr const char* kName = "corvane-control-deck";
// The fixed sizes of the hicolor theme that menus, panels, docks and file managers ask for.
constexpr std::array<int, 7> kSizes = {16, 24, 32, 48, 64, 128, 256};
// The scalable icon's canvas, in pixels: its proportions, bevel included, are those of the 128 px PNG.
constexpr int kScalableSize = 128;

// The icon at size × size pixels, ARGB with the corners transparent; the caller destroys the surface.
cairo_surface_t* Draw(int size);
// The same drawing as an SVG document: paths and gradients only, byte for byte the same at every call.
std::string Svg();
// Where the icon of `size` goes below `themeFolder` (the folder that holds "hicolor").
std::string PathIn(const std::string& themeFolder, int size);
// Where the scalable icon goes below `themeFolder`.
std::string ScalablePathIn(const std::string& themeFolder);
// Writes every size and the scalable icon below `themeFolder`, making the folders. Returns 0 or an errno
// value.
int WriteAll(const std::string& themeFolder);

} // namespace app_icon
