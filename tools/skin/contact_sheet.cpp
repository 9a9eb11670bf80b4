// Writes every skin image as a PNG into a folder, for looking at the artwork while it is designed.
#include "tools/skin/PanelPreview.h"
#include "tools/skin/SkinBook.h"

#include "controls/LayoutTables.h"

#include <cairo.h>

#include <cstdio>
#include <string>

namespace {

// Returns 0 or 1 rather than a status, so main can add the results up as a count of failures.
int WritePng(const SkinImage& image, const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.Width(), image.Height());
    unsigned char* base = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * stride)[x] = image.Pixel(x, y);
    // The pixels were written directly, so Cairo must be told before it encodes them.
    cairo_surface_mark_dirty(s);
    const cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: skin-contact-sheet FOLDER\n");
        // Exit code 2 means wrong usage; 1 means that drawing or writing failed.
        return 2;
    }
    std::vector<SkinEntry> book;
    if (const int err = BuildSkinBook(book))
    {
        std::fprintf(stderr, "skin-contact-sheet: the skin could not be drawn (error %d)\n", err);
        return 1;
    }
    int failures = 0;
    for (const SkinEntry& e : book)
    {
        // Cuts the last extension, so "a.b.bmp" becomes "a.b.png"; a name without a dot stays
        // whole, since substr then runs to the end.
        std::string name = e.name.substr(0, e.name.rfind('.'));
        failures += WritePng(e.image, std::string(argv[1]) + "/" + name + ".png");
    }
    const struct
    {
        const char* name;
        skin::Layout layout;
    } previews[] = {{"Normal", g_NormalLayoutTable}, {"Shrink", g_ShrinkLayoutTable}, {"AC3", g_AC3LayoutTable}};
    // Composes each of the three layouts in variants 0 to 2, giving nine files such as
    // preview-Shrink-1.png. A failed write is counted and the loop goes on, so one bad file does
    // not hide the others.
    for (const auto& p : previews)
        for (int variant = 0; variant < 3; ++variant)
            failures += WritePng(ComposePanel(p.layout, book, variant),
                                 std::string(argv[1]) + "/preview-" + p.name + "-" + std::to_string(variant) + ".png");
    std::printf("%zu images written to %s\n", book.size(), argv[1]);
    return failures ? 1 : 0;
}
