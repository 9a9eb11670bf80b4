/*
 * Shows and sets one choice of a selection parameter. InitImages prepares the pictures and the
 * LED's index, ParameterChanged tracks selection and availability, and SelectionImage turns these
 * into the picture that Draw copies out.
 */
#include "controls/cvExtLed.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kLedArg = 0;
constexpr int kCoverArg = 1;
constexpr int kCoverMaskArg = 2;
constexpr int kBackgroundArg = 3;
constexpr int kMaskArg = 4;
constexpr int kExtLedIndexArg = 5;

constexpr int kExtLedLastLink = 2;

} // namespace

// Derived LEDs pass their highest accepted link and the argument position of their index, 2 and 5
// for cvExtLed.
cvExtLedBase::cvExtLedBase(const LayoutRecord* record, ViewOwner* owner, int lastLink, int indexArg)
    : View(record, owner), mLastLink(lastLink), mIndexArg(indexArg)
{
}

cvExtLedBase::~cvExtLedBase() = default;

bool cvExtLedBase::InitImages(const char* const* argv, int argc)
{
    const auto arg = [&](int i) { return cvSkin::Arg(argv, argc, i); };
    mPiece.reset();
    mLitImage.reset();
    // Starts at 1, so the stored value of link 0 survives a new Init.
    for (size_t k = 1; k < mValues.size(); ++k)
        mValues[k] = 0.0f;
    Bitmap* background = cvSkin::GetImage(mOwner, arg(kBackgroundArg));
    mMask = cvSkin::GetImage(mOwner, arg(kMaskArg));
    // Without a background or mask the setup stops before the index is read, leaving the piece and
    // the lit picture null.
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
    // Selection is tested before availability, so a selected LED shows lit in either case. An
    // unselected one shows the bare background when available and the cover when not.
    if (cvSkin::IsIndex(mValues[kSelectionLink], mIndex))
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
        // Each link that gets here uses the slot of its own number, so raising mLastLink needs a
        // matching entry in mValues.
        cvSkin::See(*this, link, &mValues[static_cast<size_t>(link)]);
        return;
    }
    mAvailable = cvSkin::IsAvailable(mOwner->GetValueReal(GetId(), kAvailabilityLink));
    // The write makes the column dirty, so the LED shows its cover at the next paint without asking.
    if (!mAvailable && cvSkin::IsIndex(mValues[kSelectionLink], mIndex)) {
        // Cleared before the write, so the announcement finds the selection already at 0. If the
        // selection is 2, the LED with index 2 resets it on becoming unavailable, while the LED
        // with index 1 leaves it alone.
        mValues[kSelectionLink] = 0.0f;
        mOwner->SetValue(GetId(), kSelectionLink, 0.0f);
    }
}

bool cvExtLedBase::Contains(int32_t x, int32_t y) const
{
    return cvSkin::InPressBand(Rect{mLeft, mRight, mTop, mBottom}, x, y);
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
