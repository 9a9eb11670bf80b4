// A skinned two-image indicator of a two-way switch that also flips the switch when clicked.
#pragma once

#include "ZEL/View.h"

#include <cstdint>
#include <memory>

class Bitmap;

// Links: 0 the switch; a report of 1 also loads the shown value.
class cvFXLed : public View {
public:
    cvFXLed(const LayoutRecord* record, ViewOwner* owner);
    ~cvFXLed() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The first image shows while the value's whole part is above 0, that is at 1.0; NaN shows the second.
    static bool ShowsFirst(float value);

    float GetShownValue() const { return mValue; }

    // View
    // Pieces: first art, second art, first mask, second mask, background; missing ones count as missing
    // images.
    void Init(const char* const* argv, int argc) override;
    // No pressed look: it repaints on the press and the release only.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void EndDrag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    std::unique_ptr<Bitmap> mFirstImage;
    std::unique_ptr<Bitmap> mSecondImage;
};
