/*
 * Turns a pointer position into a value from 0 to 1 and shows it as a thumb image over a line.
 * Init makes the bitmaps and the travel that the other steps rely on. During a drag the pointer
 * gives the value, the owner receives it and Draw shows it at once, while a change from the owner
 * only stores the value and invalidates the view.
 */
#include "ZEL/HSlider.h"

#include "ZEL/Bitmap.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

#include <algorithm>

namespace {

constexpr int kWhiteFill = 0xFF;

} // namespace

HSlider::HSlider(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

HSlider::~HSlider() = default;

float HSlider::ValueAt(int32_t left, int32_t thumbWidth, int32_t travel, int32_t x)
{
    if (travel <= 0)
        return 0.0f;
    // With left 10, thumb 20, travel 100 and x 70, (60 - 10) / 100 gives 0.5, which ThumbX turns
    // back into 50.
    return std::clamp(float((x - left) - thumbWidth / 2) / float(travel), 0.0f, 1.0f);
}

int32_t HSlider::ThumbX(int32_t travel, float value)
{
    const double x = double(travel) * value;
    return static_cast<int32_t>(std::clamp(x, 0.0, double(std::max(travel, 0))));
}

void HSlider::Init(const char* const* argv, int argc)
{
    if (argc != 1)
        return;
    int size = 0;
    if (const uint8_t* bytes = PluginGUI::GetResource(argv[0], &size))
        mThumb = std::make_unique<Bitmap>(bytes, static_cast<size_t>(size));
    const int32_t travel = mThumb ? GetWidth() - mThumb->GetWidth() : 0;
    // At least 1, even when the thumb is missing or fills the view.
    mTravel = travel > 0 ? travel : 1;
    mComposite = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    mBackground = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    mBackground->Fill(kWhiteFill);
}

void HSlider::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool /*down*/, iGUI* /*port*/)
{
    SetTracking(true);
}

void HSlider::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

void HSlider::Drag(iGUI* port)
{
    if (!mThumb)
        return;
    int32_t x = 0;
    int32_t y = 0;
    port->GetMousePos(&x, &y);
    mValue = ValueAt(mLeft, mThumb->GetWidth(), mTravel, x);
    if (mOwner)
        mOwner->SetValue(GetId(), 0, mValue);
    Draw(port);
}

void HSlider::Draw(iGUI* port)
{
    if (mBackground && mComposite && !IsHidden()) {
        // The line waits for the first Draw because it needs a port, which Init does not get.
        if (!mBackgroundDrawn) {
            const int32_t middle = GetHeight() / 2;
            port->BeginOffscreen(mBackground.get(), 0, 0);
            port->DrawLine(0, middle, GetWidth(), middle);
            port->EndOffscreen(mBackground.get(), 0, 0);
            mBackgroundDrawn = true;
        }
        // Covering the whole composite wipes the thumb of the previous draw.
        mBackground->CopyTo(mComposite.get(), 0, 0, nullptr);
        if (mThumb)
            mThumb->CopyTo(mComposite.get(), ThumbX(mTravel, mValue), 0, nullptr);
        Rect rect;
        GetRect(&rect);
        port->DrawBitmap(mComposite.get(), rect, nullptr);
    }
    mDirty = false;
}
