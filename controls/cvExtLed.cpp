#include "controls/cvExtLed.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "controls/cvRateLed.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kLedArg = 0;
constexpr int kCoverArg = 1;
constexpr int kCoverMaskArg = 2;
constexpr int kBackgroundArg = 3;
constexpr int kMaskArg = 4;
constexpr int kCurrentArg = 5;
constexpr int kExtLedIndexArg = 5;
constexpr int kExtLed2IndexArg = 6;

constexpr int kExtLedLastLink = 2;
constexpr int kExtLed2LastLink = 3;
constexpr int kCurrentLink = 3;

} // namespace

cvExtLedBase::cvExtLedBase(const LayoutRecord* record, ViewOwner* owner, int lastLink, int indexArg)
    : View(record, owner), mLastLink(lastLink), mIndexArg(indexArg)
{
}

cvExtLedBase::~cvExtLedBase() = default;

bool cvExtLedBase::InitImages(const char* const* argv, int argc)
{
    const auto arg = [&](int i) { return cvRateLed::Argument(argv, argc, i); };
    mPiece.reset();
    mLitImage.reset();
    for (size_t k = 1; k < mValues.size(); ++k)
        mValues[k] = 0.0f;
    Bitmap* background = cvSkin::GetImage(mOwner, arg(kBackgroundArg));
    mMask = cvSkin::GetImage(mOwner, arg(kMaskArg));
    if (!background || !mMask)
        return false;
    mPiece = cvSkin::MakePiece(background, *this);
    mLitImage = cvSkin::Compose(mPiece.get(), cvSkin::GetImage(mOwner, arg(kLedArg)), mMask);
    mCoveredImage = cvSkin::Compose(mPiece.get(), cvSkin::GetImage(mOwner, arg(kCoverArg)),
                                    cvSkin::GetImage(mOwner, arg(kCoverMaskArg)));
    mIndex = cvSkin::ReadDigit(arg(mIndexArg));
    return true;
}

Bitmap* cvExtLedBase::SelectionImage() const
{
    if (cvRateLed::IsIndex(mValues[kSelectionLink], mIndex))
        return mLitImage.get();
    return mAvailable ? mPiece.get() : mCoveredImage.get();
}

bool cvExtLedBase::CanReset(int link) const
{
    return link == kSelectionLink;
}

void cvExtLedBase::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    if (!down || !mAvailable)
        return;
    // Stored before the write, so this LED's own announcement of it finds nothing new.
    mValues[kSelectionLink] = float(mIndex);
    if (mOwner)
        mOwner->SetValueReal(GetId(), kSelectionLink, float(mIndex));
    Invalidate();
}

void cvExtLedBase::ParameterChanged(int link)
{
    if (link < 0 || link > mLastLink || !mOwner)
        return;
    if (link != kAvailabilityLink) {
        cvRateLed::See(*this, link, &mValues[static_cast<size_t>(link)]);
        return;
    }
    mAvailable = cvRateLed::IsAvailable(mOwner->GetValueReal(GetId(), kAvailabilityLink));
    // The write makes the column dirty, so the LED shows its cover at the next paint without asking.
    if (!mAvailable && cvRateLed::IsIndex(mValues[kSelectionLink], mIndex)) {
        mValues[kSelectionLink] = 0.0f;
        mOwner->SetValue(GetId(), kSelectionLink, 0.0f);
    }
}

bool cvExtLedBase::Contains(int32_t x, int32_t y) const
{
    return cvRateLed::InPressBand(Rect{mLeft, mRight, mTop, mBottom}, x, y);
}

void cvExtLedBase::Draw(iGUI* port)
{
    cvSkin::DrawOwnRect(*this, port, SelectionImage());
    mDirty = false;
}

cvExtLed::cvExtLed(const LayoutRecord* record, ViewOwner* owner)
    : cvExtLedBase(record, owner, kExtLedLastLink, kExtLedIndexArg)
{
}

View* cvExtLed::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvExtLed(record, owner);
}

void cvExtLed::Init(const char* const* argv, int argc)
{
    InitImages(argv, argc);
}

cvExtLed2::cvExtLed2(const LayoutRecord* record, ViewOwner* owner)
    : cvExtLedBase(record, owner, kExtLed2LastLink, kExtLed2IndexArg)
{
}

cvExtLed2::~cvExtLed2() = default;

View* cvExtLed2::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvExtLed2(record, owner);
}

void cvExtLed2::Init(const char* const* argv, int argc)
{
    mCurrentImage.reset();
    if (InitImages(argv, argc))
    {
        Bitmap* art = cvSkin::GetImage(mOwner, cvRateLed::Argument(argv, argc, kCurrentArg));
        mCurrentImage = cvSkin::Compose(mPiece.get(), art, mMask);
    }
}

void cvExtLed2::Draw(iGUI* port)
{
    const bool current = mCurrentImage && cvRateLed::IsIndex(mValues[kCurrentLink], mIndex);
    cvSkin::DrawOwnRect(*this, port, current ? mCurrentImage.get() : SelectionImage());
    mDirty = false;
}
