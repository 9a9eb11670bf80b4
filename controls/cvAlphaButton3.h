// A ganged strip toggle (cvButton3) that blends its art into the strip's compositing canvas.
#pragma once

#include "controls/AlphaToggle.h"
#include "controls/cvButton3.h"

class cvAlphaButton3 : public AlphaToggle<cvButton3> {
public:
    using AlphaToggle::AlphaToggle;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);
};
