#include "controls/cvIsXLButton.h"

#include "controls/cvSkin.h"
#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

void CoverImages::Build(const View& view, const char* const* argv, int argc)
{
    ViewOwner* owner = view.GetOwner();
    auto image = [&](int index) { return cvButton::FindImage(owner, argv, argc, index); };
    off = cvSkin::MakePiece(image(kBackground), view);
    on = cvSkin::Compose(off.get(), image(kArt), image(kMask));
    disabled = cvSkin::Compose(off.get(), image(kCover), image(kCoverMask));
}

void CoverImages::Draw(const View& view, iGUI* port, bool enabled, float value) const
{
    Bitmap* picture = !enabled ? disabled.get() : value != 0.0f ? on.get() : off.get();
    cvSkin::DrawOwnRect(view, port, picture);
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
    mImages.Build(*this, argv, argc);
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
    mImages.Draw(*this, port, mEnabled, mValue);
    mDirty = false;
}
