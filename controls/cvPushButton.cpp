/*
 * Flips link 0 when a press is released inside the view, and shows the pressed picture only during
 * the hold. OnMouseButton starts tracking, TrackMouse asks for repaints while the pointer moves in
 * or out, and EndDrag writes the flip and ends the hold. The parameter value is kept only as the
 * base of the next flip; Draw does not look at it.
 */
#include "controls/cvPushButton.h"


#include "controls/cvSkin.h"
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
    return cvSkin::PointerInside(*this, port);
}

void cvPushButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    mPressed = false;
    // Both pointers are cleared together, because mPressedImage may point into the bitmap being
    // freed.
    mOwnedPressedImage.reset();
    mPressedImage = nullptr;
    auto image = [&](int index) { return cvSkin::FindImage(mOwner, argv, argc, index); };
    if (argc == kArgsGiven) {
        mPressedImage = image(0);
        mNormalImage = cvSkin::MakePiece(image(1), *this);
    } else if (argc == kArgsComposed) {
        mNormalImage = cvSkin::MakePiece(image(2), *this);
        // The normal picture must exist by now, since the pressed one starts as a copy of it.
        // Without a mask the art is copied over whole.
        mOwnedPressedImage = cvSkin::ComposeArt(mNormalImage.get(), image(0), image(1), true);
        mPressedImage = mOwnedPressedImage.get();
    } else {
        mNormalImage = cvSkin::MakePiece(nullptr, *this);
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
    // The look depends on where the pointer is, not on a stored state, so each tracking step needs
    // a repaint.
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
        cvSkin::WriteFlipped(mOwner, GetId(), 0, &mValue);
    SetTracking(false);
    mPressed = false;
    Invalidate();
}

void cvPushButton::Draw(iGUI* port)
{
    const bool tracking = IsTracking();
    // The pointer is read only while tracking; otherwise mPressed alone decides.
    const bool pressed = ShowsPressed(tracking, tracking && IsMouseInside(port), mPressed);
    Bitmap* image = pressed ? mPressedImage : mNormalImage.get();
    cvSkin::DrawOwnRect(*this, port, image);
    mDirty = false;
}
