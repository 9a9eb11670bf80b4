/*
 * Composes a covered tray in a buffer of the tray's own size. Load looks up the cover images and
 * prepares the background piece and the buffer; Draw stacks background, children and cover in that
 * order.
 */
#include "controls/cvTrayCover.h"

#include "ZEL/Bitmap.h"
#include "ZEL/View.h"
#include "ZEL/iGUI.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kCoverArg = 0;
constexpr int kCoverMaskArg = 1;
constexpr int kBackgroundArg = 2;

} // namespace

cvTrayCover::cvTrayCover() = default;
cvTrayCover::~cvTrayCover() = default;

void cvTrayCover::Load(ViewOwner* owner, const View& tray, const char* const* argv, int argc)
{
    mCover = cvSkin::FindImage(owner, argv, argc, kCoverArg);
    mCoverMask = cvSkin::FindImage(owner, argv, argc, kCoverMaskArg);
    mPiece = cvSkin::MakePiece(cvSkin::FindImage(owner, argv, argc, kBackgroundArg), tray);
    mBuffer = std::make_unique<Bitmap>(tray.GetWidth(), tray.GetHeight());
}

void cvTrayCover::Draw(View& tray, iGUI* port)
{
    if (!mBuffer || !port) {
        // The qualified call bypasses the tray's own Draw, which would come straight back here and
        // recurse.
        tray.View::Draw(port);
        return;
    }
    Rect rect;
    tray.GetRect(&rect);
    mPiece->CopyTo(mBuffer.get(), 0, 0, nullptr);
    // The negated corner maps the tray's corner to the buffer's origin: a tray at 100, 40 passes
    // -100, -40.
    port->BeginOffscreen(mBuffer.get(), -rect.left, -rect.top);
    tray.View::Draw(port);
    port->EndOffscreen(mBuffer.get(), -rect.left, -rect.top);
    if (mCover)
        mCover->BlendTo(mBuffer.get(), mCoverMask, 0, 0, nullptr, true);
    cvSkin::DrawOwnRect(tray, port, mBuffer.get());
}
