// A skinned stereo-link toggle of a strip pair, acting on that pair's link in the input group the mixer
// shows.
#pragma once

#include "controls/cvInputButton.h"

// Links as cvInputButton's: 0 the selected input group, 1 to 4 the pair's stereo link in each group. It
// follows the group as a solo button does; its art is copied when there is no mask, and option-click resets
// only the shown group's link.
class cvLinkButton : public cvInputButton {
public:
    cvLinkButton(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    void Init(const char* const* argv, int argc) override;
    bool CanReset(int link) const override;
};
