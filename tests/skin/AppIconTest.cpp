// The application's icon: the maker's mark on a plate, in every hicolor size, named by the desktop entry.
#include "tools/skin/AppIcon.h"
#include "tools/skin/Palette.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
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

} // namespace

TEST(AppIcon, EverySizeIsTheMarkOnAnOpaquePlateWithTransparentCorners)
{
    for (int size : {48, 128, 256}) {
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
    for (int size : {48, 128, 256}) {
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
