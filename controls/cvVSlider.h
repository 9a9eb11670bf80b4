// A vertical fader that only shows its value; cvVSlider2 is the input fader that moves.
#pragma once

#include "ZEL/View.h"
#include "controls/SliderHandle.h"

#include <cstdint>
#include <memory>

class Bitmap;

class cvVSlider : public View {
public:
    cvVSlider(const LayoutRecord* record, ViewOwner* owner);
    ~cvVSlider() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The handle's top edge in the control: 2 at value 1, travel + 2 at value 0. A value outside 0..1 is
    // held at the nearer end and a NaN shows as 0.
    static int32_t HandleTop(int32_t travel, float value);
    // The value that puts the handle's centre under a pointer `offset` pixels below the fader's top; 0 to 1.
    static float ValueAt(int32_t offset, int32_t handleHeight, int32_t travel);

    float GetShownValue() const { return mValue; }
    int32_t GetTravel() const { return mTravel; }

    // View
    // Arguments: handle, handle mask, tray mask (unused), window background.
    void Init(const char* const* argv, int argc) override;
    // A press starts tracking and a release that reaches the fader ends it; cvVSlider itself never moves.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

protected:
    float mValue = 0.0f;
    int32_t mTravel = 0;
    SliderHandle mArt;
    // Kept from one drag to the next: a press where the last drag ended writes nothing until it moves.
    int32_t mLastX = 0;
    int32_t mLastY = 0;
};
