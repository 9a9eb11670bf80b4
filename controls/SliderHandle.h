// The pictures of a fader or balance slider: its handle, blended through the handle's mask over the
// window background's piece wherever the value puts it.
#pragma once

#include <cstdint>
#include <memory>

class Bitmap;
class View;
class iGUI;

struct SliderHandle {
    SliderHandle();
    ~SliderHandle();

    // Arguments: handle, handle mask, tray mask (unused), window background. Takes the handle and its mask,
    // makes the composite at the view's size and, with a background, the piece under the view; returns
    // whether there was a background. A missing background keeps the piece loaded before.
    bool Load(const View& view, const char* const* argv, int argc);
    // Composes the handle at (x, y) over the piece and puts the result at the view's rectangle; nothing
    // without a handle, a piece or a composite.
    void Draw(const View& view, iGUI* port, int32_t x, int32_t y);

    Bitmap* handle = nullptr; // not owned: the bitmap cache's
    Bitmap* mask = nullptr;   // not owned
    std::unique_ptr<Bitmap> piece;
    std::unique_ptr<Bitmap> composite;
};
