/*
 * Maps a normalised value to a strip frame and a pointer movement to a new value. A press stores
 * the position from which the first DragLink measures, and each later step measures from the one
 * before. Draw composes background, track and knob in an off-screen bitmap before painting it.
 * DragLink and ComposeFrame take their link and target from the caller, so a derived knob can
 * reuse them.
 */
#include "controls/cvKnob.h"

#include "ZEL/Bitmap.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"
#include "controls/cvSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kArgCount = 5;
constexpr int kKnobStripArg = 0;
constexpr int kKnobMaskArg = 1;
constexpr int kTrackStripArg = 2;
constexpr int kTrackMaskArg = 3;
constexpr int kBackgroundArg = 4;

constexpr float kSweep = 270.0f;
constexpr float kStart = 45.0f;
constexpr float kHalfTurn = 180.0f;
constexpr float kCentreBand = 2.5f;
constexpr float kNearBand = 10.0f;
constexpr float kDegreesPerFrame = 10.0f;
constexpr int kCentreFrame = 14;

} // namespace

cvKnob::cvKnob(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}

cvKnob::~cvKnob() = default;

View* cvKnob::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvKnob(record, owner);
}

// The frames lie evenly about frame 14: under 2.5 degrees shows 14, under 10 shows 13 or 15, and
// from there each 10 degrees adds a frame. An angle of 47 gives 14 + 2 + 3 = 19, -47 gives 9, and
// 135 gives 28.
int cvKnob::FrameForAngle(float angle)
{
    if (std::isnan(angle))
        return 0;
    // Steps past the last frame are cut first, so no angle overflows the sum.
    const auto steps = [](float degrees) { return std::min(cvSkin::Trunc(degrees / kDegreesPerFrame), kFrameCount); };
    int frame = 0;
    if (std::fabs(angle) < kCentreBand)
        frame = kCentreFrame;
    else if (std::fabs(angle) < kNearBand)
        frame = angle >= 0.0f ? kCentreFrame + 1 : kCentreFrame - 1;
    else if (angle > 0.0f)
        frame = kCentreFrame + 2 + steps(angle - kNearBand);
    else
        frame = kCentreFrame - 2 - steps(-kNearBand - angle);
    return std::clamp(frame, 0, kFrameCount - 1);
}

// Value 0.5 becomes 135 + 45 - 180 = 0 degrees and so the centre frame; 0 becomes -135 degrees and
// 1 becomes 135.
int cvKnob::FrameForValue(float value)
{
    if (std::isnan(value))
        return 0;
    // In this order, so the frames fall where they always fell.
    return FrameForAngle(kSweep * value + kStart - kHalfTurn);
}

float cvKnob::DragValue(float value, int32_t lastX, int32_t lastY, int32_t x, int32_t y, bool fine)
{
    const float scale = static_cast<float>(fine ? kFineScale : kCoarseScale);
    // Widened to 64 bits so that coordinates far apart cannot overflow the difference.
    const int64_t dx = int64_t(x) - lastX;
    // Subtracted the other way round from dx, because y grows downwards and an upward drag has to
    // raise the value.
    const int64_t dy = int64_t(lastY) - y;
    const int64_t delta = std::llabs(dx) > std::llabs(dy) ? dx : dy;
    if (std::isnan(value))
        value = 0.0f;
    // From 0.5, a drag of 20 pixels gives (100 + 20) / 200 = 0.6, or with the fine scale (500 +
    // 20) / 1000 = 0.52.
    const float moved = (value * scale + static_cast<float>(delta)) / scale;
    return std::clamp(moved, 0.0f, 1.0f);
}

void cvKnob::Init(const char* const* argv, int argc)
{
    mComposite = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    mPiece = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    if (argc != kArgCount)
        return;
    mKnobStrip = cvSkin::FindImage(mOwner, argv, argc, kKnobStripArg);
    mKnobMask = cvSkin::FindImage(mOwner, argv, argc, kKnobMaskArg);
    mTrackStrip = cvSkin::FindImage(mOwner, argv, argc, kTrackStripArg);
    mTrackMask = cvSkin::FindImage(mOwner, argv, argc, kTrackMaskArg);
    // Sized like the mask, because the knob frame copied into it is later blended through that
    // mask.
    if (mKnobMask)
        mScratch = std::make_unique<Bitmap>(mKnobMask->GetWidth(), mKnobMask->GetHeight());
    if (Bitmap* background = cvSkin::FindImage(mOwner, argv, argc, kBackgroundArg))
        mPiece = cvSkin::MakePiece(background, *this);
}

void cvKnob::StartDrag(int32_t x, int32_t y)
{
    SetTracking(true);
    mLastX = x;
    mLastY = y;
}

void cvKnob::OnMouseButton(int32_t x, int32_t y, int /*button*/, bool down, iGUI* /*port*/)
{
    if (down)
        StartDrag(x, y);
}

void cvKnob::ParameterChanged(int link)
{
    if (link != 0)
        return;
    if (mOwner)
        mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

bool cvKnob::DragLink(iGUI* port, int link)
{
    int32_t fromX = 0;
    int32_t fromY = 0;
    // PointerMoved hands back the previous position and stores the new one, so each movement is
    // counted once.
    if (!cvSkin::PointerMoved(port, &mLastX, &mLastY, &fromX, &fromY))
        return false;
    mValue = DragValue(mValue, fromX, fromY, mLastX, mLastY, port->IsShiftDown());
    if (mOwner)
        mOwner->SetValue(GetId(), link, mValue);
    Invalidate();
    return true;
}

void cvKnob::Drag(iGUI* port)
{
    DragLink(port, 0);
}

bool cvKnob::ComposeFrame(Bitmap* target, int32_t x, int32_t y)
{
    if (!target || !mKnobStrip || !mKnobMask || !mComposite || !mPiece || !mScratch || !mTrackStrip || !mTrackMask)
        return false;
    const int32_t frame = FrameForValue(mValue);
    // The sides are given as left, right, top, bottom: frame 3 spans 60 to 79 in the knob strip
    // and, below, 81 to 108 in the track strip.
    const Rect knob{kKnobPitch * frame, kKnobPitch * frame + kKnobColumns, 0, mKnobStrip->GetHeight()};
    mKnobStrip->CopyTo(mScratch.get(), 0, 0, &knob);
    const Rect track{kTrackPitch * frame, kTrackPitch * frame + kTrackColumns, 0, mTrackStrip->GetHeight()};
    // The track goes first, so the knob lies over it.
    mTrackStrip->BlendTo(target, mTrackMask, x, y, &track, true);
    mScratch->BlendTo(target, mKnobMask, x + kKnobInset, y + kKnobInset, nullptr, true);
    return true;
}

void cvKnob::Draw(iGUI* port)
{
    if (mPiece && mComposite) {
        // Blending builds on what the target already holds, so the background is copied afresh;
        // otherwise earlier frames would show through.
        mPiece->CopyTo(mComposite.get(), 0, 0, nullptr);
        if (ComposeFrame(mComposite.get(), 0, 0))
            cvSkin::DrawOwnRect(*this, port, mComposite.get());
    }
    mDirty = false;
}
