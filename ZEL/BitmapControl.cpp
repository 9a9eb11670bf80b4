/*
 * Shows a bitmap found by name through the owner. Init creates a second bitmap of the same size,
 * and Draw refreshes it from the source before passing it to the port.
 */
#include "ZEL/BitmapControl.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

BitmapControl::BitmapControl(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

BitmapControl::~BitmapControl() = default;

void BitmapControl::Init(const char* const* argv, int argc)
{
    if (argc != 1 || !mOwner)
        return;
    mSource = mOwner->FindBitmap(argv[0]);
    if (mSource)
        mCopy = std::make_unique<Bitmap>(mSource->GetWidth(), mSource->GetHeight());
}

void BitmapControl::Draw(iGUI* port)
{
    // Hiding skips only the bitmap; the base class still gets its Draw call.
    if (mSource && !IsHidden()) {
        mSource->CopyTo(mCopy.get(), 0, 0, nullptr);
        Rect rect;
        GetRect(&rect);
        port->DrawBitmap(mCopy.get(), rect, nullptr);
    }
    View::Draw(port);
}
