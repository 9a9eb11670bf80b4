#include "controls/cvVSlider.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"
#include "controls/cvSkin.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHandleArg = 0;
constexpr int kHandleMaskArg = 1;
constexpr int kBackgroundArg = 3;
constexpr int kArgCount = 4;

// The faders' travel is fixed, whatever the control's or the handle's height.
constexpr int32_t kFaderTravel = 95;
constexpr int32_t kHandleInset = 2;

constexpr int kLastGroupLink = (cvSkin::kGroupCount - 1) * cvVSlider2::kGroupStride + cvVSlider2::kStereoLinkOffset;

} // namespace

cvVSlider::cvVSlider(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvVSlider::~cvVSlider() = default;

View* cvVSlider::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvVSlider(record, owner);
}

int32_t cvVSlider::HandleTop(int32_t travel, float value)
{
    const float shown = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return cvSkin::Trunc((1.0f - shown) * float(travel)) + kHandleInset;
}

float cvVSlider::ValueAt(int32_t offset, int32_t handleHeight, int32_t travel)
{
    if (travel <= 0)
        return 0.0f;
    const int32_t top = offset - handleHeight / 2;
    return std::clamp(1.0f - float(top) / float(travel), 0.0f, 1.0f);
}

void cvVSlider::Init(const char* const* argv, int argc)
{
    mComposite.reset();
    mValue = 0.0f;
    mTravel = 0;
    if (argc != kArgCount)
        return;
    mHandle = cvSkin::GetImage(mOwner, argv[kHandleArg]);
    mHandleMask = cvSkin::GetImage(mOwner, argv[kHandleMaskArg]);
    mTravel = mHandle ? kFaderTravel : 1;
    mComposite = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    if (Bitmap* background = cvSkin::GetImage(mOwner, argv[kBackgroundArg]))
        mPiece = cvSkin::MakePiece(background, *this);
}

void cvVSlider::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    SetTracking(down);
}

void cvVSlider::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void cvVSlider::Draw(iGUI* port)
{
    if (mHandle && mPiece && mComposite) {
        mPiece->CopyTo(mComposite.get(), 0, 0, nullptr);
        mHandle->BlendTo(mComposite.get(), mHandleMask, 0, HandleTop(mTravel, mValue), nullptr, true);
        cvSkin::DrawOwnRect(*this, port, mComposite.get());
    }
    mDirty = false;
}

View* cvVSlider2::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvVSlider2(record, owner);
}

int cvVSlider2::LinkOf(int offset) const
{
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
    if (mLinked && mValue > partner)
        mOwner->SetValue(GetId(), LinkOf(kLevelOffset), partner);
}

void cvVSlider2::ParameterChanged(int link)
{
    if (link < 0 || link > kLastGroupLink || !mOwner)
        return;
    if (link == cvSkin::kGroupLink) {
        mGroup = cvSkin::GroupFromReal(mOwner->GetValueReal(GetId(), cvSkin::kGroupLink));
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
    if (!mHandle || !port || !mOwner)
        return;
    int32_t x = 0;
    int32_t y = 0;
    port->GetMousePos(&x, &y);
    if (x == mLastX && y == mLastY)
        return;
    mLastX = x;
    mLastY = y;
    mValue = ValueAt(y - mTop, mHandle->GetHeight(), mTravel);
    // The level's own announcement marks the fader dirty.
    mOwner->SetValue(GetId(), LinkOf(kLevelOffset), mValue);
    if (mLinked)
        mOwner->SetValue(GetId(), LinkOf(kPartnerOffset), mValue);
}
