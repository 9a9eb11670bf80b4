#include "controls/cvPushButton.h"

#include "controls/cvButton.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

namespace {

constexpr int kArgsComposed = 3;
constexpr int kArgsGiven = 2;

} // namespace

cvPushButton::cvPushButton(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvPushButton::~cvPushButton() = default;

View* cvPushButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvPushButton(record, owner);
}

bool cvPushButton::ShowsPressed(bool tracking, bool pointerInside, bool pressed)
{
    return tracking ? pointerInside : pressed;
}

bool cvPushButton::IsMouseInside(iGUI* port) const
{
    return cvButton::IsPointerIn(port, Rect{mLeft, mRight, mTop, mBottom});
}

void cvPushButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    mPressed = false;
    mOwnedPressedImage.reset();
    mPressedImage = nullptr;
    const Rect rect{mLeft, mRight, mTop, mBottom};
    if (argc == kArgsGiven) {
        mPressedImage = cvButton::FindImage(mOwner, argv, argc, 0);
        mNormalImage = cvButton::MakePiece(cvButton::FindImage(mOwner, argv, argc, 1), rect);
    } else if (argc == kArgsComposed) {
        Bitmap* background = cvButton::FindImage(mOwner, argv, argc, 2);
        mNormalImage = cvButton::MakePiece(background, rect);
        mOwnedPressedImage = cvButton::MakePiece(background, rect);
        mPressedImage = mOwnedPressedImage.get();
        cvButton::LayArt(mPressedImage, cvButton::FindImage(mOwner, argv, argc, 0),
                         cvButton::FindImage(mOwner, argv, argc, 1), true);
    } else {
        mNormalImage = cvButton::MakePiece(nullptr, rect);
    }
}

void cvPushButton::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    if (!down || !mEnabled)
        return;
    SetTracking(true);
    mPressed = true;
    Invalidate();
}

void cvPushButton::TrackMouse(iGUI* port)
{
    if (IsTracking())
        Invalidate();
    View::TrackMouse(port);
}

void cvPushButton::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void cvPushButton::EndDrag(iGUI* port)
{
    if (IsMouseInside(port))
        cvButton::WriteFlipped(mOwner, GetId(), 0, &mValue);
    SetTracking(false);
    mPressed = false;
    Invalidate();
}

void cvPushButton::Draw(iGUI* port)
{
    const bool tracking = IsTracking();
    const bool pressed = ShowsPressed(tracking, tracking && IsMouseInside(port), mPressed);
    Bitmap* image = pressed ? mPressedImage : mNormalImage.get();
    cvButton::Put(port, image, Rect{mLeft, mRight, mTop, mBottom});
    mDirty = false;
}
