#include "controls/cvSyncButton.h"

#include "controls/cvButton.h"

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
    cvButton::BuildToggleImages(*this, argv, argc, false, &mLitImage, &mUnlitImage);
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
    cvSkin::DrawOwnRect(*this, port, mValue != 0.0f ? mLitImage.get() : mUnlitImage.get());
    mDirty = false;
}

cvADATButton::cvADATButton(const LayoutRecord* record, ViewOwner* owner) : cvSyncButton(record, owner)
{
}

cvADATButton::~cvADATButton() = default;

View* cvADATButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvADATButton(record, owner);
}

void cvADATButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    mLitImage.reset();
    mUnlitImage.reset();
    mImages.Build(*this, argv, argc);
}

void cvADATButton::ParameterChanged(int link)
{
    if (mOwner && link == 0) {
        mValue = mOwner->GetValue(GetId(), 0);
    } else if (mOwner && link == kAvailabilityLink) {
        const bool available = mOwner->GetValue(GetId(), kAvailabilityLink) != 0.0f;
        mValue = available ? 1.0f : 0.0f;
        mOwner->SetValue(GetId(), 0, mValue);
        mEnabled = available;
    }
    Invalidate();
}

void cvADATButton::Draw(iGUI* port)
{
    mImages.Draw(*this, port, mEnabled, mValue);
    mDirty = false;
}
