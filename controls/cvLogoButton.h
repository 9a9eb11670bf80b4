// An invisible skinned toggle over a part of the window background.
#pragma once

#include "ZEL/View.h"

#include <cstdint>

class cvLogoButton : public View {
public:
    cvLogoButton(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Takes no arguments; never repaints on its own, since it draws nothing.
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void EndDrag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    float mValue = 0.0f;
};
