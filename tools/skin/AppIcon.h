// The application's icon for the desktop: the maker's mark on a panel plate, as hicolor PNGs.
#pragma once

#include <cairo.h>

#include <array>
#include <string>

namespace app_icon {

// The icon's name in the theme, which the desktop entry gives as its Icon.
constexpr const char* kName = "corvane-control-deck";
constexpr std::array<int, 3> kSizes = {48, 128, 256};

// The icon at size × size pixels, ARGB with the corners transparent; the caller destroys the surface.
cairo_surface_t* Draw(int size);
// Where the icon of `size` goes below `themeFolder` (the folder that holds "hicolor").
std::string PathIn(const std::string& themeFolder, int size);
// Writes every size below `themeFolder`, making the folders. Returns 0 or an errno value.
int WriteAll(const std::string& themeFolder);

} // namespace app_icon
