// A skinned lamp that shows whether a parameter is on and ignores the mouse.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;

// Links: 0 the parameter shown, 1 repaints only.
class cvSyncButton : public View {
public:
    cvSyncButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvSyncButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    bool IsEnabled() const { return mEnabled; }
    float GetShownValue() const { return mValue; }

    // View
    // Pieces as cvButton's: art, mask, background; art, background; or art alone.
    void Init(const char* const* argv, int argc) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

protected:
    bool mEnabled = false;
    float mValue = 0.0f;
    std::unique_ptr<Bitmap> mLitImage;
    std::unique_ptr<Bitmap> mUnlitImage;
};
