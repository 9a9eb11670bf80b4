// A Cairo drawing surface of one image, turned into a SkinImage when the drawing is done.
#pragma once

#include "tools/skin/SkinImage.h"

#include <cairo.h>

class Surface
{
public:
    // Colour surfaces start opaque black; alpha surfaces start fully transparent.
    enum class Format { Colour, Alpha };

    Surface(int width, int height, Format format = Format::Colour);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    cairo_t* Cr() const { return mCr; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // The colour of every pixel (alpha surfaces: the colour with the coverage taken out).
    SkinImage ToImage();
    // The coverage of every pixel as a grey mask (colour surfaces: the green channel).
    SkinImage ToMask();
    // Puts an image back on the surface, so drawing can go on over it.
    void Put(const SkinImage& image, int x, int y);

private:
    int mWidth = 0;
    int mHeight = 0;
    Format mFormat = Format::Colour;
    cairo_surface_t* mSurface = nullptr;
    cairo_t* mCr = nullptr;
};
