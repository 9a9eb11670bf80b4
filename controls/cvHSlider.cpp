/*
 * Turns pointer positions into a normalised value and that value back into a handle position, both
 * on a grid of mStep pixels. Init has to come first, because the travel depends on the width of
 * the loaded handle; Drag then writes link 0 through ValueAt, and Draw places the handle through
 * HandleLeft.
 */
#include "controls/cvHSlider.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"
#include "controls/cvSkin.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStepArg = 4;
constexpr int kArgCount = 4;
constexpr int kArgCountWithStep = 5;

constexpr int32_t kTravelMargin = 3;
// The handle's leftmost place leaves one column of the tray showing.
constexpr int32_t kHandleInset = 1;
constexpr int32_t kMinStep = 1;

} // namespace

cvHSlider::cvHSlider(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvHSlider::~cvHSlider() = default;

View* cvHSlider::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvHSlider(record, owner);
}

int32_t cvHSlider::Travel(int32_t width, int32_t handleWidth)
{
    const int32_t travel = width - handleWidth - kTravelMargin;
    return travel > 0 ? travel : 1;
}

int32_t cvHSlider::HandleLeft(int32_t travel, int32_t step, float value)
{
    const float shown = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    step = std::max(step, kMinStep);
    // Adding half a step before truncating rounds to the nearest step: travel 100, step 10 and
    // value 0.57 give (57 + 5) / 10, cut to 6, so the left edge lands at 61.
    const int32_t position = cvSkin::Trunc((float(travel) * shown + float(step / 2)) / float(step));
    return step * position + kHandleInset;
}

float cvHSlider::ValueAt(int32_t offset, int32_t handleWidth, int32_t travel, int32_t step)
{
    if (travel <= 0)
        return 0.0f;
    step = std::max(step, kMinStep);
    const int32_t left = offset - handleWidth / 2;
    // With handle width 20, step 10 and travel 100, offset 47 gives left 37, which snaps to 40 and
    // returns 0.4. Positions beyond either end are caught by the clamp.
    const int32_t snapped = (left + step / 2) / step * step;
    return std::clamp(float(snapped) / float(travel), 0.0f, 1.0f);
}

void cvHSlider::Init(const char* const* argv, int argc)
{
    mArt.piece.reset();
    mArt.composite.reset();
    mValue = 0.0f;
    mTravel = 0;
    if (argc < kArgCount)
        return;
    const bool withBackground = mArt.Load(*this, argv, argc);
    mTravel = mArt.handle ? Travel(GetWidth(), mArt.handle->GetWidth()) : 1;
    if (!withBackground)
        return;
    mStep = kMinStep;
    // A step below one pixel would divide by zero or snap backwards; such an argument keeps the 1.
    if (argc == kArgCountWithStep)
        mStep = std::max(cvSkin::ReadInt(cvSkin::Arg(argv, argc, kStepArg)), kMinStep);
}

void cvHSlider::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    SetTracking(down);
}

void cvHSlider::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void cvHSlider::Drag(iGUI* port)
{
    if (!mArt.handle || !cvSkin::PointerMoved(port, &mLastX, &mLastY))
        return;
    // Taken from the pointer's absolute position, not from a sum of moves, so the snapping cannot
    // build up an error during a drag.
    mValue = ValueAt(mLastX - mLeft, mArt.handle->GetWidth(), mTravel, mStep);
    if (mOwner)
        mOwner->SetValue(GetId(), 0, mValue);
    Invalidate();
}

void cvHSlider::Draw(iGUI* port)
{
    mArt.Draw(*this, port, HandleLeft(mTravel, mStep, mValue), 0);
    mDirty = false;
}
