#include "controls/cvAlphaButton.h"

#include "controls/cvSkin.h"

#include "ZEL/Bitmap.h"

void AlphaArt::Init(cvButton& button, const char* const* argv, int argc, std::unique_ptr<Bitmap>* unlit)
{
    ViewOwner* owner = button.GetOwner();
    const ToggleArguments args = cvButton::ArgumentsFor(argc);
    offset = cvSkin::OffsetInParent(button);
    art = cvButton::FindImage(owner, argv, argc, args.art);
    mask = cvButton::FindImage(owner, argv, argc, args.mask);
    *unlit = cvSkin::MakePiece(cvButton::FindImage(owner, argv, argc, args.background), button);
}

void AlphaArt::Draw(const View& view, bool lit, Bitmap* unlit) const
{
    Bitmap* picture = lit ? art : unlit;
    Bitmap* buffer = cvSkin::ParentBuffer(view);
    if (picture && buffer)
        picture->BlendTo(buffer, mask, offset.x, offset.y, nullptr, true);
}

cvAlphaButton::cvAlphaButton(const LayoutRecord* record, ViewOwner* owner) : cvButton(record, owner)
{
}

View* cvAlphaButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvAlphaButton(record, owner);
}

void cvAlphaButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    mLitImage.reset();
    mAlpha.Init(*this, argv, argc, &mUnlitImage);
}

void cvAlphaButton::Draw(iGUI* port)
{
    mAlpha.Draw(*this, ShowsLit(mValue, IsTracking(), IsTracking() && IsMouseInside(port)), mUnlitImage.get());
    mDirty = false;
}

cvAlphaButton3::cvAlphaButton3(const LayoutRecord* record, ViewOwner* owner) : cvButton3(record, owner)
{
}

View* cvAlphaButton3::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvAlphaButton3(record, owner);
}

void cvAlphaButton3::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    mLitImage.reset();
    mAlpha.Init(*this, argv, argc, &mUnlitImage);
}

void cvAlphaButton3::Draw(iGUI* port)
{
    mAlpha.Draw(*this, ShowsLit(mValue, IsTracking(), IsTracking() && IsMouseInside(port)), mUnlitImage.get());
    mDirty = false;
}
