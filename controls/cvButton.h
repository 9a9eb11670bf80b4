// A latching skinned toggle: a click released inside flips its parameter between 0 and 1.
#pragma once

#include "ZEL/View.h"

#include <cstdint>
#include <memory>

class Bitmap;

class cvButton : public View {
public:
    cvButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Whether the lit picture shows: the parameter's state, or, while held with the pointer inside, the
    // state a release there would give.
    static bool ShowsLit(float value, bool tracking, bool pointerInside);

    // The pointer lies in the view's rectangle, all four edges included.
    bool IsMouseInside(iGUI* port) const;
    bool IsEnabled() const { return mEnabled; }
    float GetShownValue() const { return mValue; }

    // View
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void TrackMouse(iGUI* port) override;
    void ParameterChanged(int link) override;
    void EndDrag(iGUI* port) override;
    void Draw(iGUI* port) override;

protected:
    // A release inside an enabled button: the flipped value goes to the button's parameters.
    virtual void ReleasedInside();

    bool mEnabled = false;
    float mValue = 0.0f;
    std::unique_ptr<Bitmap> mLitImage;
    std::unique_ptr<Bitmap> mUnlitImage;
};
