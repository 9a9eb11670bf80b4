/*
 * Prepares two pictures in Init and afterwards only chooses between them: ParameterChanged stores
 * the value of link 0 and marks the view dirty, and Draw copies the matching picture.
 */
#include "controls/cvLockDisplay.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kOnImageArg = 0;
constexpr int kBackgroundArg = 1;

} // namespace

cvLockDisplay::cvLockDisplay(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvLockDisplay::~cvLockDisplay() = default;

View* cvLockDisplay::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvLockDisplay(record, owner);
}

void cvLockDisplay::Init(const char* const* argv, int argc)
{
    // Made before the lookup, so a missing on picture leaves a bitmap nothing was copied into, not
    // a null pointer.
    mOnImage = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    mPiece = cvSkin::MakePiece(cvSkin::GetImage(mOwner, cvSkin::Arg(argv, argc, kBackgroundArg)), *this);
    if (Bitmap* on = cvSkin::GetImage(mOwner, cvSkin::Arg(argv, argc, kOnImageArg)))
        on->CopyTo(mOnImage.get(), 0, 0, nullptr);
}

bool cvLockDisplay::CanReset(int /*link*/) const
{
    return false;
}

void cvLockDisplay::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool /*down*/, iGUI* /*port*/)
{
}

void cvLockDisplay::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void cvLockDisplay::Draw(iGUI* port)
{
    // The comparison is exact: 0 shows the background, while 0.01 or a NaN shows the on picture.
    cvSkin::DrawOwnRect(*this, port, mValue == 0.0f ? mPiece.get() : mOnImage.get());
    mDirty = false;
}
