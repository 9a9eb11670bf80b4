// Display-only two-state indicator (unit in use, sync lock): a full picture while its parameter is not
// exactly 0, else the window background.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;

class cvLockDisplay : public View {
public:
    cvLockDisplay(const LayoutRecord* record, ViewOwner* owner);
    ~cvLockDisplay() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Arguments: the on picture (the control's size, carrying its own background), window background.
    void Init(const char* const* argv, int argc) override;
    // Its one link is a state the unit reports; a reset would only show a false one.
    bool CanReset(int link) const override;
    // Presses do nothing.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    std::unique_ptr<Bitmap> mOnImage;
    std::unique_ptr<Bitmap> mPiece;
};
