/*
 * Paints a handle at a height derived from one cached value. ParameterChanged refreshes the value
 * and Draw turns it into a position with HandleTop. ValueAt goes the other way, from a pointer
 * offset to a value, for a subclass that drags.
 */
#include "controls/cvVSlider.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"
#include "controls/cvSkin.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kArgCount = 4;

// The faders' travel is fixed, whatever the control's or the handle's height.
constexpr int32_t kFaderTravel = 95;
constexpr int32_t kHandleInset = 2;

} // namespace

cvVSlider::cvVSlider(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvVSlider::~cvVSlider() = default;

View* cvVSlider::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvVSlider(record, owner);
}

int32_t cvVSlider::HandleTop(int32_t travel, float value)
{
    // std::clamp would let a NaN through, so it is replaced first.
    const float shown = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // High values sit at the top: with travel 95, value 0.25 gives 71.25, truncated to 71, plus 2
    // is 73.
    return cvSkin::Trunc((1.0f - shown) * float(travel)) + kHandleInset;
}

float cvVSlider::ValueAt(int32_t offset, int32_t handleHeight, int32_t travel)
{
    // Travel stays 0 until Init gets its four arguments, and would be the divisor below.
    if (travel <= 0)
        return 0.0f;
    const int32_t top = offset - handleHeight / 2;
    return std::clamp(1.0f - float(top) / float(travel), 0.0f, 1.0f);
}

void cvVSlider::Init(const char* const* argv, int argc)
{
    mArt.composite.reset();
    mValue = 0.0f;
    mTravel = 0;
    if (argc != kArgCount)
        return;
    mArt.Load(*this, argv, argc);
    mTravel = mArt.handle ? kFaderTravel : 1;
}

void cvVSlider::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    SetTracking(down);
}

void cvVSlider::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void cvVSlider::Draw(iGUI* port)
{
    mArt.Draw(*this, port, 0, HandleTop(mTravel, mValue));
    mDirty = false;
}
