/*
 * Turns the pointer's angle around the view's centre into a value and shows it by picking one
 * frame from a strip. Init fixes the centre, frame width and frame count that Drag and Draw use. A
 * drag sends the value to the owner and redraws at once, while a change from the owner only
 * invalidates the view.
 */
#include "ZEL/Knob.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

#include <cmath>
#include <numbers>

Knob::Knob(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

float Knob::ValueAt(int32_t centreX, int32_t centreY, int32_t x, int32_t y)
{
    // The argument order puts zero straight below: a pointer due right gives -0.25, and adding 1
    // makes it 0.75.
    double turn = std::atan2(double(centreX) - x, double(y) - centreY) / (2.0 * std::numbers::pi);
    if (turn < 0.0)
        turn += 1.0;
    return static_cast<float>(turn);
}

int Knob::FrameFor(int frames, float value)
{
    // Written as a negation so that a NaN also picks frame 0 and does not reach the cast.
    if (frames <= 0 || !(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return frames - 1;
    const int frame = static_cast<int>(float(frames) * value);
    return frame < frames ? frame : frames - 1;
}

void Knob::Init(const char* const* argv, int argc)
{
    mWidth = mRight - mLeft;
    mCentreX = (mLeft + mRight) / 2;
    mCentreY = (mTop + mBottom) / 2;
    if (argc != 1 || !mOwner)
        return;
    mStrip = mOwner->FindBitmap(argv[0]);
    if (mStrip && mWidth > 0)
        mFrames = mStrip->GetWidth() / mWidth;
}

void Knob::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool /*down*/, iGUI* /*port*/)
{
    SetTracking(true);
}

void Knob::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void Knob::Drag(iGUI* port)
{
    int32_t x = 0;
    int32_t y = 0;
    port->GetMousePos(&x, &y);
    mValue = ValueAt(mCentreX, mCentreY, x, y);
    if (mOwner)
        mOwner->SetValue(GetId(), 0, mValue);
    Draw(port);
}

void Knob::Draw(iGUI* port)
{
    if (mStrip && mFrames > 0 && !IsHidden()) {
        Rect rect;
        GetRect(&rect);
        const Point offset{FrameFor(mFrames, mValue) * mWidth, 0};
        port->DrawBitmap(mStrip, rect, &offset);
    }
    mDirty = false;
}
