// The pan knob of one input channel in the selected input group; while the group's stereo link is on it
// holds the pan at a fixed side and ignores the mouse.
#pragma once

#include "controls/cvKnob.h"

#include <array>

class cvKnob4 : public cvKnob {
public:
    // Links: 0 the selected group, then per group n the pan at 2n + 1 and the stereo link at 2n + 2.
    static constexpr int kPanStride = 2;
    static constexpr int kPanOffset = 1;
    static constexpr int kStereoLinkOffset = 2;
    static constexpr int kLastLink = 8;

    cvKnob4(const LayoutRecord* record, ViewOwner* owner) : cvKnob(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    int GetGroup() const { return mGroup; }
    bool IsLinked() const { return mLinked; }
    float GetLinkedPan() const { return mLinkedPan; }

    // View
    // Arguments: the five of the knob, then the normalised pan held while linked.
    void Init(const char* const* argv, int argc) override;
    void GetMouseoverText(char* buffer, int size) override;
    bool CanReset(int link) const override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;

private:
    int PanLink() const;
    int StereoLink() const;
    void PanChanged();
    void StereoLinkChanged();

    int32_t mGroup = 0;
    bool mLinked = false;
    std::array<float, 4> mSavedPan{};
    float mLinkedPan = 0.0f;
};
