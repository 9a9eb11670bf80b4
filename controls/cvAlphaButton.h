// A strip toggle that blends its art into the strip's compositing canvas.
#pragma once

#include "controls/AlphaToggle.h"


class cvAlphaButton : public AlphaToggle<cvButton> {
public:
    using AlphaToggle::AlphaToggle;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);
};
