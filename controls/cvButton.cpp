#include "controls/cvButton.h"

#include "controls/cvSkin.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

namespace {

constexpr int kArgsWithMask = 3;
constexpr int kArgsWithoutMask = 2;

} // namespace

cvButton::cvButton(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

cvButton::~cvButton() = default;

View* cvButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvButton(record, owner);
}

ToggleArguments cvButton::ArgumentsFor(int argc)
{
    if (argc == kArgsWithMask)
        return {0, 1, 2};
    if (argc == kArgsWithoutMask)
        return {0, -1, 1};
    return {argc > 0 ? 0 : -1, -1, -1};
}

float cvButton::Flipped(float value)
{
    return value == 0.0f ? 1.0f : 0.0f;
}

bool cvButton::ShowsLit(float value, bool tracking, bool pointerInside)
{
    const bool on = value != 0.0f;
    return tracking && pointerInside ? !on : on;
}

Bitmap* cvButton::FindImage(ViewOwner* owner, const char* const* argv, int argc, int index)
{
    if (!argv || index < 0 || index >= argc)
        return nullptr;
    return cvSkin::GetImage(owner, argv[index]);
}

std::unique_ptr<Bitmap> cvButton::ComposeArt(Bitmap* piece, Bitmap* art, Bitmap* mask, bool copyWithoutMask)
{
    std::unique_ptr<Bitmap> picture = cvSkin::Compose(piece, art, mask);
    if (picture && art && !mask && copyWithoutMask)
        art->CopyTo(picture.get(), 0, 0, nullptr);
    return picture;
}

void cvButton::WriteFlipped(ViewOwner* owner, int viewId, int link, float* value)
{
    *value = Flipped(*value);
    if (owner)
        owner->SetValue(viewId, link, *value);
}

void cvButton::BuildToggleImages(const View& view, const char* const* argv, int argc, bool artNeedsMask,
                                 std::unique_ptr<Bitmap>* lit, std::unique_ptr<Bitmap>* unlit)
{
    ViewOwner* owner = view.GetOwner();
    const ToggleArguments args = ArgumentsFor(argc);
    *unlit = cvSkin::MakePiece(FindImage(owner, argv, argc, args.background), view);
    *lit = ComposeArt(unlit->get(), FindImage(owner, argv, argc, args.art), FindImage(owner, argv, argc, args.mask),
                      !artNeedsMask);
}

bool cvButton::IsMouseInside(iGUI* port) const
{
    return cvSkin::PointerInside(*this, port);
}

void cvButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    BuildToggleImages(*this, argv, argc, false, &mLitImage, &mUnlitImage);
}

void cvButton::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool down, iGUI* /*port*/)
{
    // The release is found by polling the port; a double click's extra press finds the drag running.
    if (!down || !mEnabled)
        return;
    SetTracking(true);
    Invalidate();
}

void cvButton::TrackMouse(iGUI* port)
{
    // Repainted on every pass, so the would-be picture follows the pointer in and out.
    if (IsTracking())
        Invalidate();
    View::TrackMouse(port);
}

void cvButton::ParameterChanged(int link)
{
    if (link == 0 && mOwner)
        mValue = mOwner->GetValue(GetId(), 0);
    if (link == 0 || link == 1)
        Invalidate();
}

void cvButton::EndDrag(iGUI* port)
{
    // A button disabled while held keeps the value its disabling forced.
    if (mEnabled && IsMouseInside(port))
        ReleasedInside();
    SetTracking(false);
    Invalidate();
}

void cvButton::ReleasedInside()
{
    WriteFlipped(mOwner, GetId(), 0, &mValue);
}

void cvButton::Draw(iGUI* port)
{
    const bool lit = ShowsLit(mValue, IsTracking(), IsTracking() && IsMouseInside(port));
    Bitmap* image = lit ? mLitImage.get() : mUnlitImage.get();
    cvSkin::DrawOwnRect(*this, port, image);
    mDirty = false;
}
