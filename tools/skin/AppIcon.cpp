/*
 * Draws one icon design with cairo and writes it into a theme folder as a PNG for each fixed size
 * and one SVG. Paint holds the whole design as fractions of the canvas, so the pixel surfaces of
 * Draw and the vector stream of Svg share it. WriteAll makes each parent folder before writing
 * into it and stops at the first error, leaving the files already written in place.
 */
#include "tools/skin/AppIcon.h"

#include "platform/AtomicFile.h"
#include "tools/skin/Draw.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace app_icon {

namespace {

// Proportions of the icon's square: the margin the plate keeps from the edge, its corner radius, and the
// mark's radius.
constexpr double kMargin = 0.06;
constexpr double kCorner = 0.2;
constexpr double kMarkRadius = 0.33;
// The bevel is one unit per 48 of the icon's edge and Paint never lets it fall below 1: at 128 it
// is about 2.67, at 48 and smaller exactly 1.
constexpr double kEdgePerPixel = 1.0 / 48.0;

// Draws the icon on a square canvas of `s` units, whether pixels or the SVG's user units.
void Paint(cairo_t* cr, double s)
{
    using namespace skin;
    // At 128 units the plate starts at 7.68 and is 112.64 wide, which leaves the same margin on
    // all four sides.
    const Box plate{s * kMargin, s * kMargin, s * (1 - 2 * kMargin), s * (1 - 2 * kMargin)};

    RoundRect(cr, plate, s * kCorner);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, plate.y, 0, plate.y + plate.h);
    const Rgb top = Mix(colour::kPanel, colour::kPanelEdgeLight, 0.6);
    const Rgb bottom = colour::kPanelDeep;
    cairo_pattern_add_color_stop_rgb(face, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(face, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    // The context keeps its own reference to the pattern, so this gives up only the one taken at
    // creation.
    cairo_pattern_destroy(face);

    // The panel's own plate shading and bevel, the bevel grown with the icon.
    Plate(cr, plate, s * kCorner, std::max(1.0, s * kEdgePerPixel));

    MakersMark(cr, s / 2, s / 2, s * kMarkRadius);
}

// cairo calls this for each chunk of the document; the closure is the string that Svg passed in,
// which must outlive the surface.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// cairo numbers the SVG's top group after a counter of every surface the process made; the same
// drawing gets the same name whatever was drawn before it.
void NameTheGroupsInOrder(std::string& svg)
{
    // The match ends just before the number, so id="surface12" becomes id="surface1" if it comes
    // first, and its closing quote is copied with the text that follows.
    constexpr std::string_view kId = "id=\"surface";
    std::string out;
    out.reserve(svg.size());
    int next = 1;
    size_t from = 0;
    for (size_t at = svg.find(kId); at != std::string::npos; at = svg.find(kId, from)) {
        size_t digits = at + kId.size();
        // The cast is needed because isdigit is undefined for negative char values.
        while (digits < svg.size() && std::isdigit(static_cast<unsigned char>(svg[digits])))
            ++digits;
        out.append(svg, from, at - from);
        out += std::string(kId) + std::to_string(next++);
        from = digits;
    }
    out.append(svg, from);
    svg = std::move(out);
}

int WritePng(int size, const std::string& path)
{
    cairo_surface_t* icon = Draw(size);
    const cairo_status_t status = cairo_surface_write_to_png(icon, path.c_str());
    cairo_surface_destroy(icon);
    // Whatever cairo reports is reduced to EIO, so callers deal in errno values alone.
    return status == CAIRO_STATUS_SUCCESS ? 0 : EIO;
}

int MakeParent(const std::string& path)
{
    // With an error_code the call reports failure instead of throwing, and a folder that already
    // exists gives 0.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return error.value();
}

} // namespace

cairo_surface_t* Draw(int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    Paint(cr, size);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

std::string Svg()
{
    std::string svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(AppendTo, &svg, kScalableSize, kScalableSize);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    Paint(cr, kScalableSize);
    cairo_destroy(cr);
    // Finishing writes the rest of the document to the string, so the status is read only after
    // it.
    cairo_surface_finish(surface);
    const bool drawn = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!drawn)
        return std::string();
    NameTheGroupsInOrder(svg);
    return svg;
}

std::string PathIn(const std::string& themeFolder, int size)
{
    const std::string edge = std::to_string(size);
    return themeFolder + "/hicolor/" + edge + "x" + edge + "/apps/" + kName + ".png";
}

std::string ScalablePathIn(const std::string& themeFolder)
{
    return themeFolder + "/hicolor/scalable/apps/" + kName + ".svg";
}

int WriteAll(const std::string& themeFolder)
{
    for (int size : kSizes) {
        const std::string path = PathIn(themeFolder, size);
        if (const int error = MakeParent(path))
            return error;
        if (const int error = WritePng(size, path))
            return error;
    }
    const std::string path = ScalablePathIn(themeFolder);
    if (const int error = MakeParent(path))
        return error;
    // The document is complete in memory before the file is touched; an empty string is how Svg
    // reports failure.
    const std::string svg = Svg();
    if (svg.empty())
        return EIO;
    return platform::WriteFileAtomically(path, svg);
}

} // namespace app_icon
