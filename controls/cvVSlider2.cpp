/*
 * Adds dragging and input groups to the fader. The group link selects which group's links LinkOf
 * resolves, so reads, drags and resets all follow mGroup. Owner notifications refresh the cached
 * level and linked flag, and Drag and OnOptionClick use that flag to decide whether the partner is
 * written too.
 */
#include "controls/cvVSlider2.h"

#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"
#include "ZEL/Bitmap.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kLastGroupLink = (cvSkin::kGroupCount - 1) * cvVSlider2::kGroupStride + cvVSlider2::kStereoLinkOffset;

} // namespace

View* cvVSlider2::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvVSlider2(record, owner);
}

int cvVSlider2::LinkOf(int offset) const
{
    // For example, the level of group 2 is link 2 * 3 + 1 = 7.
    return cvSkin::GroupLink(mGroup, kGroupStride, offset);
}

void cvVSlider2::GetMouseoverText(char* buffer, int size)
{
    cvSkin::LinkParameterName(*this, LinkOf(kLevelOffset), buffer, size);
}

void cvVSlider2::OnOptionClick(int32_t /*x*/, int32_t /*y*/, iGUI* /*port*/)
{
    if (!mOwner)
        return;
    mOwner->ResetToDefault(GetId(), LinkOf(kLevelOffset));
    if (mLinked)
        mOwner->ResetToDefault(GetId(), LinkOf(kPartnerOffset));
}

void cvVSlider2::ReadLevel()
{
    mValue = mOwner->GetValue(GetId(), LinkOf(kLevelOffset));
}

void cvVSlider2::ReadStereoLink()
{
    const float partner = mOwner->GetValue(GetId(), LinkOf(kPartnerOffset));
    mLinked = cvSkin::IsOn(mOwner->GetValue(GetId(), LinkOf(kStereoLinkOffset)));
    // Only ever lowers: 0.8 against a partner at 0.5 writes 0.5, while 0.3 is left alone.
    if (mLinked && mValue > partner)
        mOwner->SetValue(GetId(), LinkOf(kLevelOffset), partner);
}

void cvVSlider2::ParameterChanged(int link)
{
    if (link < 0 || link > kLastGroupLink || !mOwner)
        return;
    if (link == cvSkin::kGroupLink) {
        // The group must change first, since both reads below resolve their links through it; the
        // level comes next because ReadStereoLink compares mValue with the partner.
        mGroup = cvSkin::NearestGroup(mOwner->GetValueReal(GetId(), cvSkin::kGroupLink));
        ReadLevel();
        ReadStereoLink();
    } else if (link == LinkOf(kLevelOffset)) {
        ReadLevel();
    } else if (link == LinkOf(kStereoLinkOffset)) {
        ReadStereoLink();
    }
    Invalidate();
}

void cvVSlider2::Drag(iGUI* port)
{
    if (!mArt.handle || !mOwner || !cvSkin::PointerMoved(port, &mLastX, &mLastY))
        return;
    // Subtracting mTop makes the pointer's position relative to the fader, as ValueAt expects.
    mValue = ValueAt(mLastY - mTop, mArt.handle->GetHeight(), mTravel);
    // The level's own announcement marks the fader dirty.
    mOwner->SetValue(GetId(), LinkOf(kLevelOffset), mValue);
    if (mLinked)
        mOwner->SetValue(GetId(), LinkOf(kPartnerOffset), mValue);
}
