/*
 * Selects an input group on release and draws its tab as selected, unselected or disabled. mValue
 * holds the group number reported on link 0 and mEnabled the state from link 1, and LookFor weighs
 * both at each draw. ReleasedInside writes the group without touching mValue, which follows when
 * link 0 is reported.
 */
#include "controls/cvInputMixTabButton.h"

#include "controls/cvSkin.h"
#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

namespace {

constexpr int kSelectedArt = 0;
constexpr int kDisabledArt = 1;
constexpr int kBackground = 2;
constexpr int kTabNumber = 3;
constexpr float kAnalogueGroup = 0.0f;

// A whole image over a blank picture of the view's size: the tab art carries no background under it.
std::unique_ptr<Bitmap> WholeArt(Bitmap* art, const View& view)
{
    auto picture = cvSkin::MakePiece(nullptr, view);
    // When the art is not found, the picture is returned without it.
    if (art)
        art->CopyTo(picture.get(), 0, 0, nullptr);
    return picture;
}

} // namespace

cvInputMixTabButton::cvInputMixTabButton(const LayoutRecord* record, ViewOwner* owner) : cvButton(record, owner)
{
}

cvInputMixTabButton::~cvInputMixTabButton() = default;

View* cvInputMixTabButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvInputMixTabButton(record, owner);
}

int32_t cvInputMixTabButton::TabIndexOf(const char* piece)
{
    return cvSkin::ReadDigit(piece);
}

cvInputMixTabButton::Look cvInputMixTabButton::LookFor(int32_t tab, float group, bool enabled, bool tracking,
                                                       bool pointerInside)
{
    // Tested first, so a disabled tab looks disabled even while it is held or its group is
    // selected.
    if (!enabled)
        return Look::Disabled;
    if (tracking && pointerInside)
        return Look::Selected;
    // An exact comparison is enough for small whole numbers; a group of 1.5 would match no tab.
    return static_cast<float>(tab) == group ? Look::Selected : Look::Unselected;
}

void cvInputMixTabButton::Init(const char* const* argv, int argc)
{
    // Enabled until link 1 reports otherwise, so a tab without that link stays enabled.
    mEnabled = true;
    // The base's two pictures are released because Draw here uses the three below instead.
    mLitImage.reset();
    mUnlitImage.reset();
    mUnselectedImage = cvSkin::MakePiece(cvSkin::FindImage(mOwner, argv, argc, kBackground), *this);
    mSelectedImage = WholeArt(cvSkin::FindImage(mOwner, argv, argc, kSelectedArt), *this);
    mDisabledImage = WholeArt(cvSkin::FindImage(mOwner, argv, argc, kDisabledArt), *this);
    mTab = TabIndexOf(cvSkin::Arg(argv, argc, kTabNumber));
}

void cvInputMixTabButton::ParameterChanged(int link)
{
    // Read as a real value, not a normalised one, because it is compared with the tab number.
    if (mOwner && link == 0)
        mValue = mOwner->GetValueReal(GetId(), 0);
    else if (mOwner && link == kEnableLink)
        mEnabled = mOwner->GetValue(GetId(), kEnableLink) != 0.0f;
    // Checked on both links: the enable may be announced before the group, as when a layout first gets
    // its port, and the mixer must never show a switched-off input.
    if (mOwner && (link == 0 || link == kEnableLink) && !mEnabled && static_cast<float>(mTab) == mValue)
        mOwner->SetValueReal(GetId(), 0, kAnalogueGroup);
    Invalidate();
}

void cvInputMixTabButton::ReleasedInside()
{
    if (mOwner)
        mOwner->SetValueReal(GetId(), 0, static_cast<float>(mTab));
}

void cvInputMixTabButton::Draw(iGUI* port)
{
    const bool tracking = IsTracking();
    Bitmap* image = nullptr;
    // The pointer is queried only while tracking, since LookFor ignores it otherwise.
    switch (LookFor(mTab, mValue, mEnabled, tracking, tracking && IsMouseInside(port))) {
    case Look::Selected:
        image = mSelectedImage.get();
        break;
    case Look::Unselected:
        image = mUnselectedImage.get();
        break;
    case Look::Disabled:
        image = mDisabledImage.get();
        break;
    }
    cvSkin::DrawOwnRect(*this, port, image);
    mDirty = false;
}
