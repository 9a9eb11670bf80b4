// The output level knob of an output strip: blended into the strip's canvas, ganged with the other three
// output levels on request, deaf to the mouse while its output is under hardware control.
#pragma once

#include "controls/cvKnob.h"

class cvKnob5 : public cvKnob {
public:
    // Links: 0 own level, 1 to 3 the other levels, 4 the gang, 5 the hardware-control flag.
    static constexpr int kDisableLink = 5;

    cvKnob5(const LayoutRecord* record, ViewOwner* owner) : cvKnob(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    bool IsGanged() const { return mGanged; }
    bool IsDisabled() const { return mDisabled; }

    // View
    // Arguments: as the knob's. The parent must be the strip's cvAlphaCanvas.
    void Init(const char* const* argv, int argc) override;
    bool CanReset(int link) const override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;
    void Draw(iGUI* port) override;

private:
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    bool mGanged = false;
    bool mDisabled = false;
};
