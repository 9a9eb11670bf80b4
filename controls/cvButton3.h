// A skinned toggle of an output strip that drives the same switch of all four strips while they are ganged.
#pragma once

#include "controls/cvButton.h"
#include "controls/cvSkin.h"

// Links: 0 the strip's own parameter, 1 to 3 the other strips' parameters of the same kind, 4 the gang
// switch, and an optional 5 whose changes only repaint.
class cvButton3 : public cvButton {
public:
    static constexpr int kGangedLinks = cvSkin::kGangLastOther + 1;
    static constexpr int kGangLink = cvSkin::kGangLink;
    static constexpr int kRepaintLink = kGangLink + 1;

    cvButton3(const LayoutRecord* record, ViewOwner* owner);

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // What switching the gang on writes to the strip's own parameter: on when any of the four is on.
    static float GangedValue(const float (&values)[kGangedLinks]);

    bool IsGanged() const { return mGanged; }

    // View
    // The gang switch is never reset; the other strips' parameters only while ganged.
    bool CanReset(int link) const override;
    void ParameterChanged(int link) override;

protected:
    // cvButton
    void ReleasedInside() override;

private:
    bool mGanged = false;
};
