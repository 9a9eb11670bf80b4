// Feeds arbitrary bytes to the BMP decoder, then composites and re-encodes whatever decodes.
#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZEL/Font.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bitmap image(data, size);
    if (!image.IsValid()) {
        // A rejected image must also report zero width and height.
        if (image.GetWidth() != 0 || image.GetHeight() != 0)
            std::abort();
        return 0;
    }
    Bitmap target(16, 16);
    // The negative edges lie outside any image, so the copy has to clip its source as well as its
    // destination.
    const Rect block{-3, 40, -2, 40};
    image.CopyTo(&target, 5, -4, &block);
    image.BlendTo(&target, &image, -1, 3, nullptr, true);
    // Source and destination are the same bitmap one pixel apart, so the copy overlaps itself; the
    // round trip below compares against the pixels this leaves.
    image.CopyTo(&image, 1, 1, nullptr);
    Font font(&image, 32, 7, 7, 20, 5, true);
    font.DrawStringBlend(&target, -2, 1, "Ab ~", 0xFFFFFF, 0x102030, 0.75f);

    const auto encoded = EncodeBmp24(image);
    Bitmap decoded(encoded.data(), encoded.size());
    if (decoded.GetWidth() != image.GetWidth() || decoded.GetHeight() != image.GetHeight())
        std::abort();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            if (decoded.GetPixel(x, y) != (image.GetPixel(x, y) & 0x00FFFFFFu))
                std::abort();
    return 0;
}
