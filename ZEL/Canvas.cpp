/*
 * Draws the optional bitmap that Init looked up through the owner, without copying it first, and
 * then calls the base class even when hidden.
 */
#include "ZEL/Canvas.h"

#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

Canvas::Canvas(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

void Canvas::Init(const char* const* argv, int argc)
{
    if (argc >= 1 && mOwner)
        mBitmap = mOwner->FindBitmap(argv[0]);
}

void Canvas::Draw(iGUI* port)
{
    if (mBitmap && !IsHidden()) {
        Rect rect;
        GetRect(&rect);
        port->DrawBitmap(mBitmap, rect, nullptr);
    }
    View::Draw(port);
}
