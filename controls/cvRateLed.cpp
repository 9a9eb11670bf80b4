/*
 * Shows one choice of a shared selection and writes its own index when pressed. Init composes the
 * lit and grey pictures over the background piece, ParameterChanged keeps the selection and the
 * enable state current, and Draw picks one of the three pictures from them. All LEDs of a column
 * watch the same link 0, so a press on one puts out the others through their own ParameterChanged.
 */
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

} // namespace

cvRateLed::cvRateLed(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvRateLed::~cvRateLed() = default;

View* cvRateLed::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvRateLed(record, owner);
}

void cvRateLed::Init(const char* const* argv, int argc)
{
    const auto arg = [&](int i) { return cvSkin::Arg(argv, argc, i); };
    mEnabled = true;
    mPiece.reset();
    mLitImage.reset();
    mValues[kRepaintLink] = 0.0f;
    Bitmap* background = cvSkin::GetImage(mOwner, arg(kBackgroundArg));
    mMask = cvSkin::GetImage(mOwner, arg(kMaskArg));
    // Both arts need the background and the mask, so without either no picture is composed and the
    // index is not read.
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
    // Stored before the write, so the LED counts as selected even without an owner. The index goes
    // out as a real value, not a normalised one: LED 2 writes 2.0.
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
        mEnabled = cvSkin::IsAvailable(mOwner->GetValueReal(GetId(), kEnableLink));
        Invalidate();
    } else if ((link == kSelectionLink || link == kRepaintLink) && mEnabled) {
        // The link number is also the index into mValues, which has two entries; the condition
        // above lets only links 0 and 1 through. See marks the view dirty only if the value
        // differs.
        cvSkin::See(*this, link, &mValues[static_cast<size_t>(link)]);
    }
}

bool cvRateLed::Contains(int32_t x, int32_t y) const
{
    // Only the hit area is narrowed; Draw still fills the full rectangle.
    return cvSkin::InPressBand(Rect{mLeft, mRight, mTop, mBottom}, x, y);
}

void cvRateLed::Draw(iGUI* port)
{
    // The grey picture wins over the lit one, so a disabled LED never shows as selected.
    Bitmap* image = mPiece.get();
    if (!mEnabled)
        image = mDisabledImage.get();
    else if (cvSkin::IsIndex(mValues[kSelectionLink], mIndex))
        image = mLitImage.get();
    cvSkin::DrawOwnRect(*this, port, image);
    mDirty = false;
}
