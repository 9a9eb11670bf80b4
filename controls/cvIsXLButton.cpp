#include "controls/cvIsXLButton.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

void CoverImages::Build(ViewOwner* owner, const Rect& rect, const char* const* argv, int argc)
{
    Bitmap* background = cvButton::FindImage(owner, argv, argc, kBackground);
    on = cvButton::MakePiece(background, rect);
    off = cvButton::MakePiece(background, rect);
    disabled = cvButton::MakePiece(background, rect);
    cvButton::LayArt(on.get(), cvButton::FindImage(owner, argv, argc, kArt),
                     cvButton::FindImage(owner, argv, argc, kMask), false);
    cvButton::LayArt(disabled.get(), cvButton::FindImage(owner, argv, argc, kCover),
                     cvButton::FindImage(owner, argv, argc, kCoverMask), false);
}

Bitmap* CoverImages::Pick(bool enabled, float value) const
{
    if (!enabled)
        return disabled.get();
    return value != 0.0f ? on.get() : off.get();
}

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
    mLitImage.reset();
    mUnlitImage.reset();
    mImages.Build(mOwner, OwnRect(), argv, argc);
}

void cvIsXLButton::ParameterChanged(int link)
{
    if (mOwner && link == 0) {
        mValue = mOwner->GetValue(GetId(), 0);
    } else if (mOwner && link == kModelFlagLink) {
        if (mOwner->GetValue(GetId(), kModelFlagLink) == 0.0f) {
            mValue = 0.0f;
            mOwner->SetValue(GetId(), 0, 0.0f);
            mEnabled = false;
        } else {
            mEnabled = true;
        }
    }
    Invalidate();
}

void cvIsXLButton::Draw(iGUI* port)
{
    Bitmap* image = mImages.Pick(mEnabled, mValue);
    cvButton::Put(port, image, OwnRect());
    mDirty = false;
}
