/*
 * Looks up a toggle's art, mask and unlit picture once in Init, then blends the picture for the
 * current state into the parent's buffer at the stored offset. Init must therefore run before
 * Draw.
 */
#include "controls/AlphaToggle.h"

#include "controls/cvSkin.h"

#include "ZEL/Bitmap.h"

void AlphaArt::Init(const View& button, const char* const* argv, int argc, std::unique_ptr<Bitmap>* unlit)
{
    ViewOwner* owner = button.GetOwner();
    const cvSkin::ToggleArguments args = cvSkin::ToggleArgumentsFor(argc);
    offset = cvSkin::OffsetInParent(button);
    art = cvSkin::FindImage(owner, argv, argc, args.art);
    mask = cvSkin::FindImage(owner, argv, argc, args.mask);
    *unlit = cvSkin::MakePiece(cvSkin::FindImage(owner, argv, argc, args.background), button);
}

void AlphaArt::Draw(const View& view, bool lit, Bitmap* unlit) const
{
    // A missing picture leaves the buffer as it was.
    Bitmap* picture = lit ? art : unlit;
    Bitmap* buffer = cvSkin::ParentBuffer(view);
    if (picture && buffer)
        picture->BlendTo(buffer, mask, offset.x, offset.y, nullptr, true);
}
