// What a window shows, in the screen's pixel format: one 32-bit word 0x00RRGGBB per pixel in host order,
// rows top down. It follows the drawing surface area by area and tells which pixels really changed, so a
// window that redraws its whole tree still repaints only what looks different.
#pragma once

#include "ZEL/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

class Bitmap;

class ScreenImage {
public:
    // Black, `width` by `height`; 0 by 0 for a negative size.
    void Resize(int32_t width, int32_t height);
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    // Words from one row to the next.
    int32_t GetStride() const { return mWidth; }
    // Null while 0 by 0. Whoever shows the words directly must know they change in Update.
    uint32_t* Data() { return mWords.get(); }
    uint32_t GetWord(int32_t x, int32_t y) const;

    // Brings `area`, clipped to this image and the surface, in step with the surface: each pixel, bytes A, R,
    // G, B in memory, becomes its colour word, the alpha dropped. Appends to `changed`
    // one rectangle per run of changed rows, as wide as the changes in those rows; untouched when nothing
    // changed.
    void Update(const Bitmap& surface, const Rect& area, std::vector<Rect>* changed);

private:
    struct FreeWords {
        void operator()(uint32_t* words) const;
    };

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // From calloc: its zero pages take no memory until written, so the image of a window that is never
    // shown costs nothing.
    std::unique_ptr<uint32_t[], FreeWords> mWords;
    std::vector<uint32_t> mRow;   // one converted row, compared before it is stored
};
