/*
 * Shows one of two images according to the last value read from the owner: Init builds both,
 * ParameterChanged caches the value and asks for a repaint, and Draw picks the image.
 */
#include "controls/cvSyncButton.h"


#include "controls/cvSkin.h"
#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

cvSyncButton::cvSyncButton(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvSyncButton::~cvSyncButton() = default;

View* cvSyncButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvSyncButton(record, owner);
}

void cvSyncButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    cvSkin::BuildToggleImages(*this, argv, argc, false, &mLitImage, &mUnlitImage);
}

void cvSyncButton::ParameterChanged(int link)
{
    if (link == 0 && mOwner)
        mValue = mOwner->GetValue(GetId(), 0);
    if (link == 0 || link == 1)
        Invalidate();
}

void cvSyncButton::Draw(iGUI* port)
{
    // The test is for exactly 0, so 0.01 lights the lamp just as 1 does.
    cvSkin::DrawOwnRect(*this, port, mValue != 0.0f ? mLitImage.get() : mUnlitImage.get());
    mDirty = false;
}
