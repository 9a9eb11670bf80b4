// Horizontal slider of the balances: a handle over the window background whose centre follows the pointer,
// snapping to a step of whole pixels.
#pragma once

#include "ZEL/View.h"
#include "controls/SliderHandle.h"

#include <cstdint>
#include <memory>

class Bitmap;

class cvHSlider : public View {
public:
    cvHSlider(const LayoutRecord* record, ViewOwner* owner);
    ~cvHSlider() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Pixels of handle travel for a slider and handle width: width - handleWidth - 3, at least 1.
    static int32_t Travel(int32_t width, int32_t handleWidth);
    // The handle's left edge in the control for a normalised value, snapped to the step. A value outside
    // 0..1 is held at the nearer end and a NaN shows as 0, so no conversion leaves the integer range.
    static int32_t HandleLeft(int32_t travel, int32_t step, float value);
    // The value that puts the handle's centre under a pointer `offset` pixels right of the slider's left
    // edge, the handle's left edge snapped to the nearest step; 0 to 1.
    static float ValueAt(int32_t offset, int32_t handleWidth, int32_t travel, int32_t step);

    float GetShownValue() const { return mValue; }
    int32_t GetTravel() const { return mTravel; }
    int32_t GetStep() const { return mStep; }

    // View
    // Arguments: handle, handle mask, tray mask (unused), window background, and optionally the step.
    void Init(const char* const* argv, int argc) override;
    // A press starts tracking; a release that reaches the slider ends it at once.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    int32_t mTravel = 0;
    int32_t mStep = 1;
    SliderHandle mArt;
    // Kept from one drag to the next: a press where the last drag ended writes nothing until it moves.
    int32_t mLastX = 0;
    int32_t mLastY = 0;
};
