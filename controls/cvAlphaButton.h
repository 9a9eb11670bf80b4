// Skinned toggles of an output strip that blend their art into the strip's compositing canvas instead of
// drawing on the window: cvAlphaButton, and cvAlphaButton3 with the gang of the four strips.
#pragma once

#include "controls/cvButton.h"
#include "controls/cvButton3.h"

#include "ZEL/Rect.h"

// The art of a toggle inside a cvAlphaCanvas: where it lies in the canvas, and the shared art and mask.
struct AlphaArt {
    // Pieces as cvButton's: art, mask, background; art, background; or art alone. The unlit picture is
    // the background piece; the view must already hang under its canvas.
    void Init(cvButton& button, const char* const* argv, int argc, std::unique_ptr<Bitmap>* unlit);
    // Blends the chosen picture whole through the mask into the canvas's buffer: nothing without a
    // canvas, a mask, or a mask of the picture's size.
    void Draw(const View& view, bool lit, Bitmap* unlit) const;

    Point offset;
    Bitmap* mask = nullptr; // not owned
    Bitmap* art = nullptr;  // not owned
};

class cvAlphaButton : public cvButton {
public:
    cvAlphaButton(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    void Init(const char* const* argv, int argc) override;
    void Draw(iGUI* port) override;

private:
    AlphaArt mAlpha;
};

class cvAlphaButton3 : public cvButton3 {
public:
    cvAlphaButton3(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    void Init(const char* const* argv, int argc) override;
    void Draw(iGUI* port) override;

private:
    AlphaArt mAlpha;
};
