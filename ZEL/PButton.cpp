/*
 * Each press flips the shown value between 0 and 1 without telling the owner, and Draw picks a
 * cross or a frame by it. A parameter change from the owner replaces whatever the presses left.
 */
#include "ZEL/PButton.h"

#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

PButton::PButton(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

void PButton::Init(const char* const* argv, int argc)
{
    if (argc == 1 && mOwner)
        mBitmap = mOwner->FindBitmap(argv[0]);
}

void PButton::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    // Releases are ignored, otherwise one click would flip the state twice.
    if (!down)
        return;
    mValue = mValue != 0.0f ? 0.0f : 1.0f;
    Invalidate();
}

void PButton::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void PButton::Draw(iGUI* port)
{
    if (!IsHidden()) {
        Rect rect;
        GetRect(&rect);
        if (mBitmap)
            port->DrawBitmap(mBitmap, rect, nullptr);
        if (mValue != 0.0f)
            port->DrawCross(rect);
        else
            port->FrameRect(rect);
    }
    mDirty = false;
}
