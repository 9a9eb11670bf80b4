// A rotary control drawn from a strip of frames side by side; dragging turns it to face the pointer.
#pragma once

#include "ZEL/View.h"

class Bitmap;

class Knob : public View {
public:
    Knob(const LayoutRecord* record, ViewOwner* owner);

    // The angle of the pointer around the centre as 0..1, growing clockwise from straight below
    // (left 0.25, above 0.5, right 0.75), with no dead zone.
    static float ValueAt(int32_t centreX, int32_t centreY, int32_t x, int32_t y);
    // The strip frame that shows a value: 1.0 shows the last; values outside 0..1 show the end frames.
    static int FrameFor(int frames, float value);

    int GetFrames() const { return mFrames; }
    float GetShownValue() const { return mValue; }

    // View
    // One piece: the strip's name. Frames are as wide as the view.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    int mFrames = 0;
    int32_t mWidth = 0;
    float mValue = 0.0f;
    int32_t mCentreX = 0;
    int32_t mCentreY = 0;
    Bitmap* mStrip = nullptr; // shared, from the cache
};
