// A skinned toggle of a setting that only the XL model has: covered, and held at 0, while the model flag
// is 0.
#pragma once

#include "controls/CoverImages.h"
#include "controls/cvButton.h"

#include <memory>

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
