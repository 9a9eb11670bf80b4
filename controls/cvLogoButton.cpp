/*
 * Turns a press and a release over the view into a flip of link 0: OnMouseButton starts tracking,
 * EndDrag writes if the pointer is still inside, and ParameterChanged keeps mValue, the base of
 * the next flip, in step with the owner.
 */
#include "controls/cvLogoButton.h"


#include "controls/cvSkin.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

cvLogoButton::cvLogoButton(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

View* cvLogoButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvLogoButton(record, owner);
}

void cvLogoButton::Init(const char* const* /*argv*/, int /*argc*/)
{
}

void cvLogoButton::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    if (down)
        SetTracking(true);
}

void cvLogoButton::ParameterChanged(int link)
{
    if (link == 0 && mOwner)
        mValue = mOwner->GetValue(GetId(), 0);
}

void cvLogoButton::EndDrag(iGUI* port)
{
    if (cvSkin::PointerInside(*this, port))
        cvSkin::WriteFlipped(mOwner, GetId(), 0, &mValue);
    SetTracking(false);
}

void cvLogoButton::Draw(iGUI* /*port*/)
{
    mDirty = false;
}
