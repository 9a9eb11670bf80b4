#include "controls/cvTextButton.h"

#include "controls/cvSkin.h"

#include "ZEL/ViewOwner.h"

cvTextButton::cvTextButton(const LayoutRecord* record, ViewOwner* owner) : Static(record, owner), mClickable(true)
{
}

View* cvTextButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvTextButton(record, owner);
}

void cvTextButton::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    // The held press is followed by the view's tracking: a release seen here or found by the tree's
    // polling ends it, wherever the pointer is.
    if (!down) {
        SetTracking(false);
        return;
    }
    if (!mClickable || IsTracking())
        return;
    SetTracking(true);
    cvSkin::WriteFlipped(mOwner, GetId(), 0, &mValue);
    Invalidate();
}

void cvTextButton::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}
