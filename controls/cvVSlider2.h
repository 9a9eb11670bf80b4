// The input fader of the selected input group, which also moves its stereo partner's level while the
// pair is linked.
#pragma once

#include "controls/cvVSlider.h"

class cvVSlider2 : public cvVSlider {
public:
    cvVSlider2(const LayoutRecord* record, ViewOwner* owner) : cvVSlider(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Links of group n: 3n + 1 the channel's level, 3n + 2 its stereo partner's level, 3n + 3 the link.
    static constexpr int kGroupStride = 3;
    static constexpr int kLevelOffset = 1;
    static constexpr int kPartnerOffset = 2;
    static constexpr int kStereoLinkOffset = 3;

    int GetGroup() const { return mGroup; }
    bool IsLinked() const { return mLinked; }

    // View
    // The name of the selected group's level parameter.
    void GetMouseoverText(char* buffer, int size) override;
    // Resets the selected channel's level, and its partner's while linked; nothing else.
    void OnOptionClick(int32_t x, int32_t y, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;

private:
    int LinkOf(int offset) const;
    void ReadLevel();
    // Linking pulls this fader down to its partner when it stands higher.
    void ReadStereoLink();

    bool mLinked = false;
    int32_t mGroup = 0;
};
