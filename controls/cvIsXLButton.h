// A skinned toggle of a setting that only the XL model has: covered, and held at 0, while the model flag
// is 0.
#pragma once

#include "controls/cvButton.h"

#include <memory>

// The pictures of a control that an availability link can cover, built from the arguments art, mask,
// background, cover art, cover mask: off is the background piece, on the piece with the art and covered
// the piece with the cover, both blended through their masks.
struct CoverImages {
    static constexpr int kArt = 0;
    static constexpr int kMask = 1;
    static constexpr int kBackground = 2;
    static constexpr int kCover = 3;
    static constexpr int kCoverMask = 4;

    // Missing arguments count as missing images.
    void Build(const View& view, const char* const* argv, int argc);
    // Covered while not enabled, else on or off as the value is.
    void Draw(const View& view, iGUI* port, bool enabled, float value) const;

    std::unique_ptr<Bitmap> on;
    std::unique_ptr<Bitmap> off;
    std::unique_ptr<Bitmap> disabled;
};

// Links: 0 the parameter it toggles, 1 the model flag.
class cvIsXLButton : public cvButton {
public:
    static constexpr int kModelFlagLink = 1;

    cvIsXLButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvIsXLButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    void Init(const char* const* argv, int argc) override;
    // Every report of a model flag of 0 writes 0 to the parameter, also when it already holds 0.
    void ParameterChanged(int link) override;
    // No pressed look.
    void Draw(iGUI* port) override;
    // Option-click resets the button's own parameter, never the model flag: that flag is what the
    // application knows of the unit, and resetting it would switch the XL-only settings off.
    bool CanReset(int link) const override { return link != kModelFlagLink; }

private:
    CoverImages mImages;
};
