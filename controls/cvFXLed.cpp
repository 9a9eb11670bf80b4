#include "controls/cvFXLed.h"

#include "controls/cvButton.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

namespace {

constexpr int kFirstArt = 0;
constexpr int kSecondArt = 1;
constexpr int kFirstMask = 2;
constexpr int kSecondMask = 3;
constexpr int kBackground = 4;

} // namespace

cvFXLed::cvFXLed(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvFXLed::~cvFXLed() = default;

View* cvFXLed::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvFXLed(record, owner);
}

bool cvFXLed::ShowsFirst(float value)
{
    // The same as truncating toward zero and testing for > 0, without converting a NaN or a huge value.
    return value >= 1.0f;
}

void cvFXLed::Init(const char* const* argv, int argc)
{
    const Rect rect{mLeft, mRight, mTop, mBottom};
    Bitmap* background = cvButton::FindImage(mOwner, argv, argc, kBackground);
    mFirstImage = cvButton::MakePiece(background, rect);
    mSecondImage = cvButton::MakePiece(background, rect);
    cvButton::LayArt(mFirstImage.get(), cvButton::FindImage(mOwner, argv, argc, kFirstArt),
                     cvButton::FindImage(mOwner, argv, argc, kFirstMask), false);
    cvButton::LayArt(mSecondImage.get(), cvButton::FindImage(mOwner, argv, argc, kSecondArt),
                     cvButton::FindImage(mOwner, argv, argc, kSecondMask), false);
}

void cvFXLed::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    if (!down)
        return;
    SetTracking(true);
    Invalidate();
}

void cvFXLed::ParameterChanged(int link)
{
    if (mOwner && (link == 0 || link == 1))
        mValue = mOwner->GetValue(GetId(), link);
    Invalidate();
}

void cvFXLed::EndDrag(iGUI* port)
{
    if (cvButton::IsPointerIn(port, Rect{mLeft, mRight, mTop, mBottom}))
        cvButton::WriteFlipped(mOwner, GetId(), 0, &mValue);
    SetTracking(false);
    Invalidate();
}

void cvFXLed::Draw(iGUI* port)
{
    cvButton::Put(port, ShowsFirst(mValue) ? mFirstImage.get() : mSecondImage.get(),
                  Rect{mLeft, mRight, mTop, mBottom});
    mDirty = false;
}
