// A rotary knob: a normalised value shown as one of 29 frames of a knob strip over the matching frame of a
// lit track strip, changed by dragging.
#pragma once

#include "ZEL/View.h"

#include <cstdint>
#include <memory>

class Bitmap;

class cvKnob : public View {
public:
    static constexpr int kFrameCount = 29;
    // Knob frames lie 20 pixels apart, of which 19 columns are drawn; track frames 27 apart, all drawn.
    static constexpr int32_t kKnobPitch = 20;
    static constexpr int32_t kKnobColumns = 19;
    static constexpr int32_t kTrackPitch = 27;
    static constexpr int32_t kTrackColumns = 27;
    // The knob frame sits this far in from the control's left and top.
    static constexpr int32_t kKnobInset = 4;
    // Pixels of drag for the whole range.
    static constexpr int32_t kCoarseScale = 200;
    static constexpr int32_t kFineScale = 1000;

    cvKnob(const LayoutRecord* record, ViewOwner* owner);
    ~cvKnob() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The frame that shows angle a (degrees, 0 at the top, -135 to 135 across the range); 0 to 28.
    static int FrameForAngle(float angle);
    // The frame that shows a normalised value; a NaN shows as 0.
    static int FrameForValue(float value);
    // The value after one drag step from (lastX, lastY) to (x, y): the larger of the rightward and upward
    // movements (a tie goes to the upward one) over the scale, kept to 0..1. A NaN value starts from 0.
    static float DragValue(float value, int32_t lastX, int32_t lastY, int32_t x, int32_t y, bool fine);

    float GetValue() const { return mValue; }

    // View
    // Arguments: knob strip, knob mask, track strip, track mask, window background.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;
    void Draw(iGUI* port) override;

protected:
    // One drag step written to `link`; false when the pointer has not moved since the last step.
    bool DragLink(iGUI* port, int link);
    void StartDrag(int32_t x, int32_t y);
    // Blends the current frame's track at (x, y) and its knob inset from there into the target; false
    // when the knob lacks an image.
    bool ComposeFrame(Bitmap* target, int32_t x, int32_t y);

    float mValue = 0.0f;
    int32_t mLastX = 0;
    int32_t mLastY = 0;

private:
    Bitmap* mKnobStrip = nullptr; // not owned: the bitmap cache's
    Bitmap* mKnobMask = nullptr;  // not owned
    std::unique_ptr<Bitmap> mComposite;
    std::unique_ptr<Bitmap> mPiece;
    std::unique_ptr<Bitmap> mScratch;
    Bitmap* mTrackStrip = nullptr; // not owned
    Bitmap* mTrackMask = nullptr;  // not owned
};
