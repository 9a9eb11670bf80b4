/*
 * Keeps the inherited value and enabled state but draws through its own image set.
 * CoverImages::Follow updates both fields when a link changes, and Draw passes them on to choose
 * the picture.
 */
#include "controls/cvADATButton.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"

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
    // The inherited pictures are released because Draw takes its art from mImages.
    mLitImage.reset();
    mUnlitImage.reset();
    mImages.Build(*this, argv, argc);
}

void cvADATButton::ParameterChanged(int link)
{
    CoverImages::Follow(*this, link, kAvailabilityLink, true, &mValue, &mEnabled);
}

void cvADATButton::Draw(iGUI* port)
{
    mImages.Draw(*this, port, mEnabled, mValue);
    mDirty = false;
}
