/*
 * Leaves the work to CoverImages: Follow handles the link reports with mValue and mEnabled passed
 * by address, and Draw hands over the same two to choose the picture that Init built.
 */
#include "controls/cvIsXLButton.h"

#include "controls/cvSkin.h"
#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

cvIsXLButton::cvIsXLButton(const LayoutRecord* record, ViewOwner* owner) : cvButton(record, owner)
{
}

cvIsXLButton::~cvIsXLButton() = default;

View* cvIsXLButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvIsXLButton(record, owner);
}

void cvIsXLButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    // Draw takes its pictures from mImages, so the base's two are released.
    mLitImage.reset();
    mUnlitImage.reset();
    mImages.Build(*this, argv, argc);
}

void cvIsXLButton::ParameterChanged(int link)
{
    CoverImages::Follow(*this, link, kModelFlagLink, false, &mValue, &mEnabled);
}

void cvIsXLButton::Draw(iGUI* port)
{
    mImages.Draw(*this, port, mEnabled, mValue);
    mDirty = false;
}
