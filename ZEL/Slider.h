// A vertical fader drawn as a cross-hair: a line down the middle and one across at the value, 0 at the top.
#pragma once

#include "ZEL/View.h"

class Bitmap;

class Slider : public View {
public:
    Slider(const LayoutRecord* record, ViewOwner* owner);

    // The pointer's height in the view as 0..1, clamped; 0 for a view without height.
    static float ValueAt(int32_t top, int32_t bottom, int32_t y);
    // Where the value's line runs: top at 0, bottom at 1, truncated.
    static int32_t LineY(int32_t top, int32_t bottom, float value);

    float GetShownValue() const { return mValue; }

    // View
    // One piece: the bitmap's name.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    int32_t mCentreX = 0;
    Bitmap* mBitmap = nullptr; // shared, from the cache
};
