#include "controls/cvButton.h"

#include "controls/cvSkin.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

cvButton::cvButton(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvButton::~cvButton() = default;

View* cvButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvButton(record, owner);
}

bool cvButton::ShowsLit(float value, bool tracking, bool pointerInside)
{
    const bool on = value != 0.0f;
    return tracking && pointerInside ? !on : on;
}

bool cvButton::IsMouseInside(iGUI* port) const
{
    return cvSkin::PointerInside(*this, port);
}

void cvButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    cvSkin::BuildToggleImages(*this, argv, argc, false, &mLitImage, &mUnlitImage);
}

void cvButton::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    // The release is found by polling the port; a double click's extra press finds the drag running.
    if (!down || !mEnabled)
        return;
    SetTracking(true);
    Invalidate();
}

void cvButton::TrackMouse(iGUI* port)
{
    // Repainted on every pass, so the would-be picture follows the pointer in and out.
    if (IsTracking())
        Invalidate();
    View::TrackMouse(port);
}

void cvButton::ParameterChanged(int link)
{
    if (link == 0 && mOwner)
        mValue = mOwner->GetValue(GetId(), 0);
    if (link == 0 || link == 1)
        Invalidate();
}

void cvButton::EndDrag(iGUI* port)
{
    // A button disabled while held keeps the value its disabling forced.
    if (mEnabled && IsMouseInside(port))
        ReleasedInside();
    SetTracking(false);
    Invalidate();
}

void cvButton::ReleasedInside()
{
    cvSkin::WriteFlipped(mOwner, GetId(), 0, &mValue);
}

void cvButton::Draw(iGUI* port)
{
    const bool lit = ShowsLit(mValue, IsTracking(), IsTracking() && IsMouseInside(port));
    Bitmap* image = lit ? mLitImage.get() : mUnlitImage.get();
    cvSkin::DrawOwnRect(*this, port, image);
    mDirty = false;
}
