// A skinned toggle that never shows its state: it looks pressed only while the mouse button is held on it.
#pragma once

#include "ZEL/View.h"

#include <cstdint>
#include <memory>

class Bitmap;

class cvPushButton : public View {
public:
    cvPushButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvPushButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Whether the pressed picture shows: while held, as the pointer is in or out; otherwise while pressed.
    static bool ShowsPressed(bool tracking, bool pointerInside, bool pressed);

    bool IsPressed() const { return mPressed; }

    // View
    // Three pieces: art, mask, background (the pressed look is composed); two: pressed image, background;
    // any other count: a blank picture and no pressed look.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void TrackMouse(iGUI* port) override;
    void ParameterChanged(int link) override;
    void EndDrag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    bool IsMouseInside(iGUI* port) const;

    float mValue = 0.0f;
    bool mPressed = false;
    bool mEnabled = false;
    std::unique_ptr<Bitmap> mNormalImage;
    std::unique_ptr<Bitmap> mOwnedPressedImage;
    Bitmap* mPressedImage = nullptr; // mOwnedPressedImage, or a cached image (not owned)
};
