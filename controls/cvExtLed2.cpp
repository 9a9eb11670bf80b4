/*
 * Gives the selector LED one more picture: Init composes it from the piece and mask that
 * InitImages leaves in the base, and Draw prefers it while the value of link 3 matches the LED's
 * own index.
 */
#include "controls/cvExtLed2.h"

#include "ZEL/Bitmap.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kCurrentArg = 5;
constexpr int kIndexArg = 6;
constexpr int kLastLink = 3;
constexpr int kCurrentLink = 3;

} // namespace

cvExtLed2::cvExtLed2(const LayoutRecord* record, ViewOwner* owner)
    : cvExtLedBase(record, owner, kLastLink, kIndexArg)
{
}

cvExtLed2::~cvExtLed2() = default;

View* cvExtLed2::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvExtLed2(record, owner);
}

void cvExtLed2::Init(const char* const* argv, int argc)
{
    // Dropped first, so when InitImages fails no earlier picture remains and Draw falls back to
    // SelectionImage.
    mCurrentImage.reset();
    if (InitImages(argv, argc))
    {
        Bitmap* art = cvSkin::GetImage(mOwner, cvSkin::Arg(argv, argc, kCurrentArg));
        mCurrentImage = cvSkin::Compose(mPiece.get(), art, mMask);
    }
}

void cvExtLed2::Draw(iGUI* port)
{
    const bool current = mCurrentImage && cvSkin::IsIndex(mValues[kCurrentLink], mIndex);
    cvSkin::DrawOwnRect(*this, port, current ? mCurrentImage.get() : SelectionImage());
    mDirty = false;
}
