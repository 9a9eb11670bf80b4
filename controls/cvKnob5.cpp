#include "controls/cvKnob5.h"

#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

View* cvKnob5::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvKnob5(record, owner);
}

void cvKnob5::Init(const char* const* argv, int argc)
{
    const Point offset = cvSkin::OffsetInParent(*this);
    mOffsetX = offset.x;
    mOffsetY = offset.y;
    mDisabled = false;
    cvKnob::Init(argv, argc);
}

bool cvKnob5::CanReset(int link) const
{
    if (link == 0)
        return true;
    if (link == cvSkin::kGangLink)
        return false;
    return mGanged;
}

void cvKnob5::OnMouseButton(int32_t x, int32_t y, int /*button*/, bool down, iGUI* /*port*/)
{
    if (down && !mDisabled)
        StartDrag(x, y);
}

void cvKnob5::ParameterChanged(int link)
{
    if (link < 0 || link > kDisableLink)
        return;
    if (mOwner) {
        const int id = GetId();
        if (link == 0) {
            mValue = mOwner->GetValue(id, 0);
        } else if (link >= cvSkin::kGangFirstOther && link <= cvSkin::kGangLastOther) {
            // A ganged knob shows the level that changed last.
            if (mGanged)
                mValue = mOwner->GetValue(id, link);
        } else if (link == cvSkin::kGangLink) {
            mGanged = cvSkin::IsOn(mOwner->GetValue(id, cvSkin::kGangLink));
            if (mGanged) {
                // Ganging pulls every level down to the lowest of the four.
                const float lowest = cvSkin::GangMinimum(mOwner, id, mValue);
                if (mValue > lowest) {
                    mValue = lowest;
                    mOwner->SetValue(id, 0, lowest);
                }
            }
        } else {
            mDisabled = cvSkin::IsOn(mOwner->GetValue(id, kDisableLink));
        }
    }
    Invalidate();
}

void cvKnob5::Drag(iGUI* port)
{
    cvKnob::Drag(port);
    if (mGanged) {
        cvSkin::WriteGang(mOwner, GetId(), mValue);
        Invalidate();
    }
}

void cvKnob5::Draw(iGUI* /*port*/)
{
    // The strip's canvas lays the piece under the knob and copies the strip to the window.
    ComposeFrame(cvSkin::ParentBuffer(*this), mOffsetX, mOffsetY);
    mDirty = false;
}
