// A container covered, and deaf to the mouse, while its parameter is not 0.
#pragma once

#include "ZEL/View.h"
#include "controls/cvTrayCover.h"

class cvTray5 : public View {
public:
    cvTray5(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Covered unless link 0's normalised value is exactly 0; a NaN covers it too.
    bool IsCovered() const;

    // View
    // Arguments: cover, cover mask, window background.
    void Init(const char* const* argv, int argc) override;
    void ParameterChanged(int link) override;
    View* FindViewAt(int32_t x, int32_t y) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
    cvTrayCover mCover;
};
