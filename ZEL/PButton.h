// A push button that flips its shown state on each press: a cross while on, a frame while off. It shows
// its parameter but never writes it.
#pragma once

#include "ZEL/View.h"

class Bitmap;

class PButton : public View {
public:
    PButton(const LayoutRecord* record, ViewOwner* owner);

    float GetShownValue() const { return mValue; }

    // View
    // One piece: the bitmap's name.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    Bitmap* mBitmap = nullptr; // shared, from the cache
};
