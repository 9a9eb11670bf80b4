#include "controls/cvRateLed.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kLedArg = 0;
constexpr int kGreyArg = 1;
constexpr int kBackgroundArg = 2;
constexpr int kMaskArg = 3;
constexpr int kIndexArg = 4;

constexpr int kSelectionLink = 0;
constexpr int kRepaintLink = 1;
constexpr int kEnableLink = 2;

constexpr int32_t kBandTopInset = 2;
constexpr int32_t kBandBottomInset = 3;

} // namespace

cvRateLed::cvRateLed(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvRateLed::~cvRateLed() = default;

View* cvRateLed::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvRateLed(record, owner);
}

bool cvRateLed::InPressBand(const Rect& rect, int32_t x, int32_t y)
{
    return rect.left <= x && x <= rect.right && rect.top + kBandTopInset <= y && y <= rect.bottom - kBandBottomInset;
}

const char* cvRateLed::Argument(const char* const* argv, int argc, int i)
{
    return argv && i < argc ? argv[i] : nullptr;
}

bool cvRateLed::IsIndex(float value, int32_t index)
{
    return value == float(index);
}

void cvRateLed::See(View& view, int link, float* seen)
{
    ViewOwner* owner = view.GetOwner();
    if (!owner)
        return;
    const float value = owner->GetValueReal(view.GetId(), link);
    if (!(value == *seen))
        view.Invalidate();
    *seen = value;
}

void cvRateLed::Init(const char* const* argv, int argc)
{
    const auto arg = [&](int i) { return Argument(argv, argc, i); };
    mEnabled = true;
    mPiece.reset();
    mLitImage.reset();
    mValues[kRepaintLink] = 0.0f;
    Bitmap* background = cvSkin::GetImage(mOwner, arg(kBackgroundArg));
    mMask = cvSkin::GetImage(mOwner, arg(kMaskArg));
    if (!background || !mMask)
        return;
    mPiece = cvSkin::MakePiece(background, *this);
    mLitImage = cvSkin::Compose(mPiece.get(), cvSkin::GetImage(mOwner, arg(kLedArg)), mMask);
    mDisabledImage = cvSkin::Compose(mPiece.get(), cvSkin::GetImage(mOwner, arg(kGreyArg)), mMask);
    mIndex = cvSkin::ReadDigit(arg(kIndexArg));
}

bool cvRateLed::CanReset(int link) const
{
    return link == kSelectionLink;
}

void cvRateLed::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    // A disabled LED takes no press, as an unavailable one does not.
    if (!down || !mEnabled)
        return;
    mValues[kSelectionLink] = float(mIndex);
    if (mOwner)
        mOwner->SetValueReal(GetId(), kSelectionLink, float(mIndex));
    Invalidate();
}

void cvRateLed::ParameterChanged(int link)
{
    if (!mOwner)
        return;
    if (link == kEnableLink) {
        mEnabled = IsAvailable(mOwner->GetValueReal(GetId(), kEnableLink));
        Invalidate();
    } else if ((link == kSelectionLink || link == kRepaintLink) && mEnabled) {
        See(*this, link, &mValues[static_cast<size_t>(link)]);
    }
}

bool cvRateLed::Contains(int32_t x, int32_t y) const
{
    return InPressBand(Rect{mLeft, mRight, mTop, mBottom}, x, y);
}

void cvRateLed::Draw(iGUI* port)
{
    Bitmap* image = mPiece.get();
    if (!mEnabled)
        image = mDisabledImage.get();
    else if (IsIndex(mValues[kSelectionLink], mIndex))
        image = mLitImage.get();
    cvSkin::DrawOwnRect(*this, port, image);
    mDirty = false;
}
