/*
 * Draws one image in memory with Cairo and copies it pixel by pixel into a SkinImage. The
 * constructor paints a known background, callers then draw through the context, and ToImage or
 * ToMask reads the finished pixels. Put goes the other way and writes pixels into the same memory.
 * Because pixels are touched behind Cairo's back, reads and writes start with a flush, and writes
 * end by marking the surface dirty.
 */
#include "tools/skin/Surface.h"

#include <cstring>

namespace {

const uint32_t* RowOf(cairo_surface_t* s, int y)
{
    // Rows are found by Cairo's stride in bytes, which may be longer than width * 4.
    const unsigned char* base = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
}

// Cairo keeps colour premultiplied by coverage; the archive wants it straight.
uint8_t Unpremultiply(uint32_t channel, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    // Adding alpha / 2 rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // A channel above its alpha would exceed 255, hence the clamp.
    const uint32_t v = (channel * 255 + alpha / 2) / alpha;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

} // namespace

Surface::Surface(int width, int height, Format format)
    : mWidth(width), mHeight(height), mFormat(format)
{
    mSurface = cairo_image_surface_create(format == Format::Colour ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                          width, height);
    mCr = cairo_create(mSurface);
    cairo_save(mCr);
    // SOURCE replaces pixels instead of blending, so alpha 0 really clears them; the restore below
    // brings back the default operator for the caller's drawing.
    cairo_set_operator(mCr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(mCr, 0, 0, 0, format == Format::Colour ? 1 : 0);
    cairo_paint(mCr);
    cairo_restore(mCr);
}

Surface::~Surface()
{
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
}

SkinImage Surface::ToImage()
{
    cairo_surface_flush(mSurface);
    SkinImage out(mWidth, mHeight, SkinImage::Kind::Colour);
    for (int y = 0; y < mHeight; ++y)
    {
        const uint32_t* row = RowOf(mSurface, y);
        for (int x = 0; x < mWidth; ++x)
        {
            const uint32_t p = row[x];
            if (mFormat == Format::Colour)
            {
                out.SetPixel(x, y, p & 0xFFFFFFu);
                continue;
            }
            const uint32_t a = p >> 24;
            const uint32_t rgb = (static_cast<uint32_t>(Unpremultiply((p >> 16) & 0xFF, a)) << 16) |
                                 (static_cast<uint32_t>(Unpremultiply((p >> 8) & 0xFF, a)) << 8) |
                                 Unpremultiply(p & 0xFF, a);
            out.SetPixel(x, y, rgb);
        }
    }
    return out;
}

SkinImage Surface::ToMask()
{
    cairo_surface_flush(mSurface);
    SkinImage out(mWidth, mHeight, SkinImage::Kind::Mask);
    for (int y = 0; y < mHeight; ++y)
    {
        const uint32_t* row = RowOf(mSurface, y);
        for (int x = 0; x < mWidth; ++x)
        {
            const uint32_t p = row[x];
            out.SetGrey(x, y, static_cast<uint8_t>(mFormat == Format::Colour ? (p >> 8) & 0xFF : p >> 24));
        }
    }
    return out;
}

void Surface::Put(const SkinImage& image, int x, int y)
{
    cairo_surface_flush(mSurface);
    unsigned char* base = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int j = 0; j < image.Height(); ++j)
    {
        if (y + j < 0 || y + j >= mHeight)
            continue;
        uint32_t* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y + j) * stride);
        // Parts of the image that fall outside the surface are skipped, so x and y may be
        // negative.
        for (int i = 0; i < image.Width(); ++i)
            if (x + i >= 0 && x + i < mWidth)
                row[x + i] = 0xFF000000u | image.Pixel(i, j);
    }
    cairo_surface_mark_dirty(mSurface);
}
