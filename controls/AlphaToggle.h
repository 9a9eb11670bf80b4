// Skinned toggles of an output strip that blend their art into the strip's compositing canvas instead of
// drawing on the window: the art they share (AlphaArt) and the toggle built on any button (AlphaToggle).
#pragma once

#include "controls/cvButton.h"

#include "ZEL/Bitmap.h"

#include "ZEL/Rect.h"

#include <memory>

// The art of a toggle inside a cvAlphaCanvas: where it lies in the canvas, and the shared art and mask.
struct AlphaArt {
    // Pieces as cvButton's: art, mask, background; art, background; or art alone. The unlit picture is
    // the background piece; the view must already hang under its canvas.
    void Init(const View& button, const char* const* argv, int argc, std::unique_ptr<Bitmap>* unlit);
    // Blends the chosen picture whole through the mask into the canvas's buffer: nothing without a
    // canvas, a mask, or a mask of the picture's size.
    void Draw(const View& view, bool lit, Bitmap* unlit) const;

    Point offset;
    Bitmap* mask = nullptr; // not owned
    Bitmap* art = nullptr;  // not owned
};

// A button of class Button (cvButton or one derived from it) that keeps its behaviour but paints as AlphaArt.
template <class Button>
class AlphaToggle : public Button {
public:
    AlphaToggle(const LayoutRecord* record, ViewOwner* owner) : Button(record, owner) {}

    // View
    void Init(const char* const* argv, int argc) override
    {
        this->mEnabled = true;
        this->mLitImage.reset();
        mAlpha.Init(*this, argv, argc, &this->mUnlitImage);
    }
    void Draw(iGUI* port) override
    {
        const bool tracking = this->IsTracking();
        mAlpha.Draw(*this, cvButton::ShowsLit(this->mValue, tracking, tracking && this->IsMouseInside(port)),
                    this->mUnlitImage.get());
        this->mDirty = false;
    }

private:
    AlphaArt mAlpha;
};
