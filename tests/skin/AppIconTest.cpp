// The application's icon: the maker's mark on a plate, in every hicolor size and as an SVG, named by the
// desktop entry and the mix file's MIME type.
#include "tools/skin/AppIcon.h"
#include "tools/skin/Palette.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

uint32_t Pixel(cairo_surface_t* s, int x, int y)
{
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// Close to the maker's teal: the mark's ring.
bool IsAccent(uint32_t argb)
{
    const auto near = [](int channel, double wanted) { return std::abs(channel - static_cast<int>(wanted * 255)) < 24; };
    return (argb >> 24) == 0xFF && near((argb >> 16) & 0xFF, skin::colour::kAccent.r) &&
           near((argb >> 8) & 0xFF, skin::colour::kAccent.g) && near(argb & 0xFF, skin::colour::kAccent.b);
}

// The hicolor sizes, written out apart from the code's list.
constexpr int kThemeSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::string TextOf(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One premultiplied ARGB pixel of a pixbuf, which holds straight RGBA bytes.
uint32_t PremultipliedPixel(const GdkPixbuf* pixbuf, int x, int y)
{
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    const uint32_t a = gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 0xFF;
    const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul(p[0]) << 16) | (mul(p[1]) << 8) | mul(p[2]);
}

int LargestChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return largest;
}

} // namespace

TEST(AppIcon, EverySizeIsTheMarkOnAnOpaquePlateWithTransparentCorners)
{
    for (int size : kThemeSizes) {
        SCOPED_TRACE(size);
        cairo_surface_t* icon = app_icon::Draw(size);
        ASSERT_EQ(cairo_image_surface_get_format(icon), CAIRO_FORMAT_ARGB32);
        ASSERT_EQ(cairo_image_surface_get_width(icon), size);
        ASSERT_EQ(cairo_image_surface_get_height(icon), size);
        for (int corner : {0, size - 1})
            EXPECT_EQ(Pixel(icon, corner, corner) >> 24, 0u) << "a transparent corner";
        EXPECT_EQ(Pixel(icon, size / 2, size / 8) >> 24, 0xFFu) << "the plate";
        int accent = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                accent += IsAccent(Pixel(icon, x, y));
        // The ring is an arc of some 280 degrees, a little over a tenth of the icon's edge thick.
        EXPECT_GT(accent, size * size / 20) << "the mark's ring";
        cairo_surface_destroy(icon);
    }
}

TEST(AppIcon, TheBuildWroteEverySizeIntoTheHicolorTheme)
{
    for (int size : kThemeSizes) {
        SCOPED_TRACE(size);
        const std::string path = std::string(CORVANE_ICON_THEME) + "/hicolor/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/corvane-control-deck.png";
        EXPECT_EQ(app_icon::PathIn(CORVANE_ICON_THEME, size), path);
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << path;
        EXPECT_EQ(cairo_image_surface_get_width(png), size);
        EXPECT_EQ(cairo_image_surface_get_height(png), size);
        EXPECT_EQ(cairo_image_surface_get_format(png), CAIRO_FORMAT_ARGB32) << "the PNG keeps its transparency";
        cairo_surface_destroy(png);
    }
}

// The desktop scales the SVG through gdk-pixbuf's SVG loader (librsvg); drawn that way it must be the
// same picture as the PNG of that size, and the build must have written what the generator draws.
TEST(AppIcon, TheScalableIconIsTheSameMarkAsThePngs)
{
    const std::string path = std::string(CORVANE_ICON_THEME) + "/hicolor/scalable/apps/corvane-control-deck.svg";
    EXPECT_EQ(app_icon::ScalablePathIn(CORVANE_ICON_THEME), path);
    const std::string svg = app_icon::Svg();
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(TextOf(path), svg) << "the build's SVG is the generator's";
    EXPECT_EQ(app_icon::Svg(), svg) << "the same bytes at every call";
    EXPECT_EQ(svg.find("<image"), std::string::npos) << "no embedded raster: it scales";
    EXPECT_NE(svg.find("viewBox=\"0 0 128 128\""), std::string::npos) << svg.substr(0, 300);

    for (int size : {16, 64, 256}) {
        SCOPED_TRACE(size);
        GError* error = nullptr;
        GdkPixbuf* drawn = gdk_pixbuf_new_from_file_at_size(path.c_str(), size, size, &error);
        ASSERT_NE(drawn, nullptr) << (error ? error->message : "");
        ASSERT_EQ(gdk_pixbuf_get_width(drawn), size);
        ASSERT_EQ(gdk_pixbuf_get_height(drawn), size);
        cairo_surface_t* png = app_icon::Draw(size);
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += LargestChannelDifference(PremultipliedPixel(drawn, x, y), Pixel(png, x, y)) > 24;
        // The fixed sizes keep a bevel of at least one pixel where the scaled one thins out: a few pixels
        // of the plate's rim may differ, never a stroke of the mark.
        EXPECT_LE(differing, size / 4) << "pixels unlike the PNG's";
        cairo_surface_destroy(png);
        g_object_unref(drawn);
    }
}

TEST(AppIcon, TheDesktopEntryNamesIt)
{
    std::ifstream entry(CORVANE_DESKTOP_ENTRY);
    std::string icon;
    for (std::string line; std::getline(entry, line);)
        if (line.rfind("Icon=", 0) == 0)
            icon = line;
    EXPECT_EQ(icon, std::string("Icon=") + app_icon::kName);
    EXPECT_EQ(std::string(app_icon::kName), "corvane-control-deck");
}
