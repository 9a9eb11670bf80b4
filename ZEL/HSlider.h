// A horizontal fader: a thumb image slid along a middle line, composed offscreen and drawn in one piece.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;

class HSlider : public View {
public:
    HSlider(const LayoutRecord* record, ViewOwner* owner);
    ~HSlider() override;

    // The value that puts the thumb's middle under the pointer, clamped to 0..1.
    static float ValueAt(int32_t left, int32_t thumbWidth, int32_t travel, int32_t x);
    // The thumb's left edge in the view for a value, truncated; values outside 0..1 stay on the travel.
    static int32_t ThumbX(int32_t travel, float value);

    int32_t GetTravel() const { return mTravel; }
    float GetShownValue() const { return mValue; }

    // View
    // One piece: the thumb's resource name. The thumb is a private copy, not the cached bitmap.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    int32_t mTravel = 1;
    bool mBackgroundDrawn = false;
    std::unique_ptr<Bitmap> mThumb;
    std::unique_ptr<Bitmap> mBackground;
    std::unique_ptr<Bitmap> mComposite;
};
