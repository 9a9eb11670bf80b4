/*
 * Composes the slider picture off screen. Draw lays the background piece into the composite,
 * blends the handle over it and copies the finished result to the port.
 */
#include "controls/SliderHandle.h"

#include "ZEL/Bitmap.h"
#include "ZEL/View.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kHandleArg = 0;
constexpr int kHandleMaskArg = 1;
constexpr int kBackgroundArg = 3;

} // namespace

SliderHandle::SliderHandle() = default;
SliderHandle::~SliderHandle() = default;

bool SliderHandle::Load(const View& view, const char* const* argv, int argc)
{
    ViewOwner* owner = view.GetOwner();
    handle = cvSkin::FindImage(owner, argv, argc, kHandleArg);
    mask = cvSkin::FindImage(owner, argv, argc, kHandleMaskArg);
    composite = std::make_unique<Bitmap>(view.GetWidth(), view.GetHeight());
    Bitmap* background = cvSkin::FindImage(owner, argv, argc, kBackgroundArg);
    // The handle, mask and composite are already replaced here, so Draw can go on with an earlier
    // piece.
    if (!background)
        return false;
    piece = cvSkin::MakePiece(background, view);
    return true;
}

void SliderHandle::Draw(const View& view, iGUI* port, int32_t x, int32_t y)
{
    if (!handle || !piece || !composite)
        return;
    // The piece must come first: it wipes the handle's last position, which would otherwise leave
    // a trail.
    piece->CopyTo(composite.get(), 0, 0, nullptr);
    handle->BlendTo(composite.get(), mask, x, y, nullptr, true);
    cvSkin::DrawOwnRect(view, port, composite.get());
}
