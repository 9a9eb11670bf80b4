/*
 * Turns the pointer's height into a parameter value and the value back into a line on screen. A
 * button event only starts tracking; View::TrackMouse then calls Drag, which reads the pointer
 * from the port, stores the value with the owner and paints at once. A change from the owner comes
 * in through ParameterChanged, which just marks the view dirty.
 */
#include "ZEL/Slider.h"

#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

#include <algorithm>

Slider::Slider(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

float Slider::ValueAt(int32_t top, int32_t bottom, int32_t y)
{
    if (bottom == top)
        return 0.0f;
    // With top 10 and bottom 110, y 35 gives 0.25 and y 200 clamps to 1.
    return std::clamp(float(y - top) / float(bottom - top), 0.0f, 1.0f);
}

int32_t Slider::LineY(int32_t top, int32_t bottom, float value)
{
    // With top 10, bottom 110 and value 0.255 this is about 35.5, which the cast cuts to 35.
    const double y = top * (1.0 - value) + bottom * double(value);
    // Values stored outside 0..1 stay on the view's own rows rather than overflowing the conversion.
    return static_cast<int32_t>(std::clamp(y, double(std::min(top, bottom)), double(std::max(top, bottom))));
}

void Slider::Init(const char* const* argv, int argc)
{
    if (argc == 1 && mOwner)
        mBitmap = mOwner->FindBitmap(argv[0]);
}

void Slider::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool /*down*/, iGUI* /*port*/)
{
    SetTracking(true);
}

void Slider::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void Slider::Drag(iGUI* port)
{
    int32_t x = 0;
    int32_t y = 0;
    port->GetMousePos(&x, &y);
    mValue = ValueAt(mTop, mBottom, y);
    if (mOwner)
        mOwner->SetValue(GetId(), 0, mValue);
    Draw(port);
}

void Slider::Draw(iGUI* port)
{
    if (!IsHidden()) {
        Rect rect;
        GetRect(&rect);
        if (mBitmap)
            port->DrawBitmap(mBitmap, rect, nullptr);
        mCentreX = (mLeft + mRight) / 2;
        const int32_t y = LineY(mTop, mBottom, mValue);
        port->DrawLine(mCentreX, mTop, mCentreX, mBottom);
        port->DrawLine(mLeft, y, mRight, y);
    }
    mDirty = false;
}
