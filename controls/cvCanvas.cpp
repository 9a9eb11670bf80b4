/*
 * Copies a borrowed background image to the port, then lets View::Draw paint over it; the reverse
 * order would hide the children.
 */
#include "controls/cvCanvas.h"

#include "controls/cvSkin.h"

View* cvCanvas::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvCanvas(record, owner);
}

void cvCanvas::Init(const char* const* argv, int argc)
{
    if (argc >= 1)
        mBackground = cvSkin::FindImage(mOwner, argv, argc, 0);
}

void cvCanvas::Draw(iGUI* port)
{
    cvSkin::DrawOwnRect(*this, port, mBackground);
    View::Draw(port);
}
