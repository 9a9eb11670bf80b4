/*
 * Paints a strip through an off-screen buffer that the children reach with GetBuffer. Init makes
 * the background piece and the buffer at the view's size.
 */
#include "controls/cvAlphaCanvas.h"

#include "ZEL/Bitmap.h"
#include "controls/cvSkin.h"

cvAlphaCanvas::~cvAlphaCanvas() = default;

View* cvAlphaCanvas::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvAlphaCanvas(record, owner);
}

void cvAlphaCanvas::Init(const char* const* argv, int argc)
{
    mPiece.reset();
    mBuffer.reset();
    if (argc < 1)
        return;
    mPiece = cvSkin::MakePiece(cvSkin::FindImage(mOwner, argv, argc, 0), *this);
    mBuffer = std::make_unique<Bitmap>(GetWidth(), GetHeight());
}

void cvAlphaCanvas::Draw(iGUI* port)
{
    // The piece wipes the last composite before the children blend in again.
    if (mPiece)
        mPiece->CopyTo(mBuffer.get(), 0, 0, nullptr);
    // The children must run between the wipe and the final copy, or their art would be erased or
    // miss this paint.
    View::Draw(port);
    cvSkin::DrawOwnRect(*this, port, mBuffer.get());
}
