/*
 * Builds a control's three pictures, and turns link reports into the caller-held value and enabled
 * flag, the two inputs by which Draw picks a picture.
 */
#include "controls/CoverImages.h"

#include "ZEL/Bitmap.h"
#include "ZEL/View.h"
#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

void CoverImages::Build(const View& view, const char* const* argv, int argc)
{
    ViewOwner* owner = view.GetOwner();
    auto image = [&](int index) { return cvSkin::FindImage(owner, argv, argc, index); };
    // Must come first, since both composites below are built on this piece.
    off = cvSkin::MakePiece(image(kBackground), view);
    on = cvSkin::Compose(off.get(), image(kArt), image(kMask));
    disabled = cvSkin::Compose(off.get(), image(kCover), image(kCoverMask));
}

void CoverImages::Draw(const View& view, iGUI* port, bool enabled, float value) const
{
    Bitmap* picture = !enabled ? disabled.get() : value != 0.0f ? on.get() : off.get();
    cvSkin::DrawOwnRect(view, port, picture);
}

void CoverImages::Follow(View& view, int link, int availabilityLink, bool writeOn, float* value, bool* enabled)
{
    ViewOwner* owner = view.GetOwner();
    if (owner && link == 0) {
        *value = owner->GetValue(view.GetId(), 0);
    } else if (owner && link == availabilityLink) {
        *enabled = owner->GetValue(view.GetId(), availabilityLink) != 0.0f;
        // Availability 1 without writeOn leaves the value alone, so a control zeroed while covered
        // stays off until link 0 reports a nonzero value.
        if (!*enabled || writeOn) {
            *value = *enabled ? 1.0f : 0.0f;
            owner->SetValue(view.GetId(), 0, *value);
        }
    }
    view.Invalidate();
}
