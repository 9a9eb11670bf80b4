// Bitmap-font text (the unit's name) that flips its parameter on every press.
#pragma once

#include "ZEL/Static.h"

#include <cstdint>

// Link 0: the parameter flipped by a press. The parameter never changes the text: the view shows what
// SetText gave it last.
class cvTextButton : public Static {
public:
    cvTextButton(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    float GetShownValue() const { return mValue; }

    // View
    // Acts on the press itself. A press that arrives while the previous one is still held (the extra press
    // of a double click) is not another press.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;

private:
    bool mClickable = false;
    float mValue = 0.0f;
};
