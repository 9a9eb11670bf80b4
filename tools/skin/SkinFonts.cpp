/*
 * Loads two font files through FreeType, wraps them as cairo faces and sets label text with them.
 * LoadFonts must succeed before any measuring or drawing, because both read the shared g_Fonts.
 * TextWidth and DrawText run the same layout step, so a measured width matches the drawn one.
 */
#include "tools/skin/SkinFonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <vector>

namespace skin {
namespace {

constexpr const char* kRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Slot 0 is regular and slot 1 bold. A cairo face made from an FT_Face goes on using it, so the
// FreeType objects must stay alive as long as the cairo faces.
struct Fonts
{
    FT_Library library = nullptr;
    FT_Face ftFaces[2] = {nullptr, nullptr};
    cairo_font_face_t* faces[2] = {nullptr, nullptr};
};

Fonts g_Fonts;

bool LoadFace(const char* path, int slot)
{
    if (FT_New_Face(g_Fonts.library, path, 0, &g_Fonts.ftFaces[slot]) != 0)
        return false;
    g_Fonts.faces[slot] = cairo_ft_font_face_create_for_ft_face(g_Fonts.ftFaces[slot], 0);
    return cairo_font_face_status(g_Fonts.faces[slot]) == CAIRO_STATUS_SUCCESS;
}

void Select(cairo_t* cr, const TextStyle& style)
{
    cairo_set_font_face(cr, g_Fonts.faces[style.face == Face::Bold ? 1 : 0]);
    cairo_matrix_t m;
    // Squeeze narrows only the horizontal scale: size 7 at 0.86 gives 6.02 across and 7 down.
    cairo_matrix_init_scale(&m, style.size * style.squeeze, style.size);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // With metric hinting off, advances stay fractional instead of being rounded to whole pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Glyphs laid out along the baseline from x = 0 with the style's tracking; returns the advance.
double Layout(cairo_t* cr, std::string_view text, const TextStyle& style, std::vector<cairo_glyph_t>& out)
{
    Select(cr, style);
    out.clear();
    const std::string s(text);
    double x = 0;
    for (size_t i = 0; i < s.size();)
    {
        // One character at a time, whole UTF-8 sequences, so the tracking goes between characters.
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0x41 means one byte, 0xC3 two and 0xE2 three.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string one = s.substr(i, len);
        i += len;
        cairo_text_extents_t e;
        cairo_text_extents(cr, one.c_str(), &e);
        // A null pointer lets cairo allocate the array, which has to be freed once the glyphs are
        // copied.
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), x, 0, one.c_str(), static_cast<int>(one.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr);
        for (int g = 0; g < count; ++g)
            out.push_back(glyphs[g]);
        cairo_glyph_free(glyphs);
        x += e.x_advance + style.tracking;
    }
    // Tracking after the last character is taken off: three advances of 5 with tracking 1 give 17.
    // Empty text returns 0, not minus the tracking.
    return s.empty() ? 0 : x - style.tracking;
}

} // namespace

bool LoadFonts()
{
    // Once both faces are set, later calls return without loading again.
    if (g_Fonts.faces[0] && g_Fonts.faces[1])
        return true;
    if (FT_Init_FreeType(&g_Fonts.library) != 0)
        return false;
    return LoadFace(kRegularFile, 0) && LoadFace(kBoldFile, 1);
}

double TextWidth(cairo_t* cr, std::string_view text, const TextStyle& style)
{
    std::vector<cairo_glyph_t> glyphs;
    cairo_save(cr);
    const double width = Layout(cr, text, style, glyphs);
    cairo_restore(cr);
    return width;
}

double DrawText(cairo_t* cr, double x, double y, std::string_view text, const TextStyle& style)
{
    std::vector<cairo_glyph_t> glyphs;
    cairo_save(cr);
    const double width = Layout(cr, text, style, glyphs);
    const double start = style.align == Align::Left ? x : style.align == Align::Centre ? x - width / 2 : x - width;
    // The start is rounded to a whole pixel: centring a width of 17 on 50 gives 41.5, drawn from
    // 42. The baseline is not rounded.
    cairo_translate(cr, std::round(start), y);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
    return width;
}

} // namespace skin
