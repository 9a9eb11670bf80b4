// A skinned solo or mute toggle of one input strip, acting on that strip's channel in the input group the
// mixer shows.
#pragma once

#include "controls/cvButton.h"
#include "controls/cvSkin.h"

#include <cstdint>

// Links: 0 the selected input group (0 analogue, 1 S/PDIF, 2 ADAT 1, 3 ADAT 2), 1 to 4 the channel's
// parameter in each group.
class cvInputButton : public cvButton {
public:
    static constexpr int kGroupCount = cvSkin::kGroupCount;
    static constexpr int kNoGroup = cvSkin::kNoGroup;

    cvInputButton(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The group of a real value of the group parameter: the buttons follow no group outside the four.
    static int GroupOf(float real) { return cvSkin::GroupOrNone(real); }
    // The link that carries the group's parameter; -1 for no group.
    static int GroupLink(int group);
    // Follows a report of link k for a control of the group pattern: link 0 takes the group again and reads
    // its parameter, the group's own link reads it, the other groups' links read nothing. Returns whether
    // k is one of the pattern's links.
    static bool FollowGroup(ViewOwner* owner, int viewId, int link, int* group, float* value);
    // The name of the group's parameter; nothing for no group or a link the view lacks.
    static void GroupParameterName(const View& view, int group, char* buffer, int size);

    int GetGroup() const { return mGroup; }

    // View
    // As cvButton's, but without a mask the lit picture has no art.
    void Init(const char* const* argv, int argc) override;
    void GetMouseoverText(char* buffer, int size) override;
    void ParameterChanged(int link) override;

protected:
    // cvButton
    // The shown group's parameter flips; the other groups' stay.
    void ReleasedInside() override;

private:
    int32_t mGroup = 0;
};
