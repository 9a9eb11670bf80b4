#include "tools/skin/AppIcon.h"

#include "tools/skin/Draw.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace app_icon {

namespace {

// Proportions of the icon's square: the margin the plate keeps from the edge, its corner radius, and the
// mark's radius.
constexpr double kMargin = 0.06;
constexpr double kCorner = 0.2;
constexpr double kMarkRadius = 0.33;
constexpr double kEdgePerPixel = 1.0 / 48.0;

} // namespace

cairo_surface_t* Draw(int size)
{
    using namespace skin;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const double s = size;
    const Box plate{s * kMargin, s * kMargin, s * (1 - 2 * kMargin), s * (1 - 2 * kMargin)};

    RoundRect(cr, plate, s * kCorner);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, plate.y, 0, plate.y + plate.h);
    const Rgb top = Mix(colour::kPanel, colour::kPanelEdgeLight, 0.6);
    const Rgb bottom = colour::kPanelDeep;
    cairo_pattern_add_color_stop_rgb(face, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(face, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);

    // The panel's own plate shading and bevel, the bevel grown with the icon.
    Plate(cr, plate, s * kCorner, std::max(1.0, s * kEdgePerPixel));

    MakersMark(cr, s / 2, s / 2, s * kMarkRadius);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

std::string PathIn(const std::string& themeFolder, int size)
{
    const std::string edge = std::to_string(size);
    return themeFolder + "/hicolor/" + edge + "x" + edge + "/apps/" + kName + ".png";
}

int WriteAll(const std::string& themeFolder)
{
    for (int size : kSizes)
    {
        const std::filesystem::path path = PathIn(themeFolder, size);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return error.value();
        cairo_surface_t* icon = Draw(size);
        const cairo_status_t status = cairo_surface_write_to_png(icon, path.c_str());
        cairo_surface_destroy(icon);
        if (status != CAIRO_STATUS_SUCCESS)
            return EIO;
    }
    return 0;
}

} // namespace app_icon
