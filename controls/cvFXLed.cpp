/*
 * Shows one of two prepared pictures according to a switch value and flips the switch when a drag
 * ends inside the view. A press only starts tracking, EndDrag does the write, and ParameterChanged
 * loads the value that Draw tests.
 */
#include "controls/cvFXLed.h"


#include "controls/cvSkin.h"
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
    auto image = [&](int index) { return cvSkin::FindImage(mOwner, argv, argc, index); };
    // The background piece is needed only while the two pictures are composed, so it stays local.
    const std::unique_ptr<Bitmap> piece = cvSkin::MakePiece(image(kBackground), *this);
    mFirstImage = cvSkin::Compose(piece.get(), image(kFirstArt), image(kFirstMask));
    mSecondImage = cvSkin::Compose(piece.get(), image(kSecondArt), image(kSecondMask));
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
    // Both links load the same mValue, so the later report decides the picture; other links only
    // repaint.
    if (mOwner && (link == 0 || link == 1))
        mValue = mOwner->GetValue(GetId(), link);
    Invalidate();
}

void cvFXLed::EndDrag(iGUI* port)
{
    // A release outside the view leaves the switch as it was.
    if (cvSkin::PointerInside(*this, port))
        cvSkin::WriteFlipped(mOwner, GetId(), 0, &mValue);
    SetTracking(false);
    Invalidate();
}

void cvFXLed::Draw(iGUI* port)
{
    cvSkin::DrawOwnRect(*this, port, ShowsFirst(mValue) ? mFirstImage.get() : mSecondImage.get());
    mDirty = false;
}
