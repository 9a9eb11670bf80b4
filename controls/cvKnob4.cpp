/*
 * Makes the knob a pan control for the group that link 0 selects, with a stereo link per group
 * that locks it. PanLink and StereoLink derive their numbers from mGroup, so they change meaning
 * with it. While linked, presses and resets are refused and the pan is set to mLinkedPan.
 */
#include "controls/cvKnob4.h"

#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kArgCount = 6;
constexpr int kKnobArgCount = 5;
constexpr int kLinkedPanArg = 5;

} // namespace

View* cvKnob4::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvKnob4(record, owner);
}

int cvKnob4::PanLink() const
{
    return cvSkin::GroupLink(mGroup, kPanStride, kPanOffset);
}

int cvKnob4::StereoLink() const
{
    return cvSkin::GroupLink(mGroup, kPanStride, kStereoLinkOffset);
}

void cvKnob4::Init(const char* const* argv, int argc)
{
    if (argc != kArgCount)
        return;
    mLinked = false;
    mLinkedPan = cvSkin::ReadFloat(cvSkin::Arg(argv, argc, kLinkedPanArg));
    // Until a group's unlinked pan has been seen, switching its link off leaves the linked
    // position.
    mSavedPan.fill(mLinkedPan);
    // The base accepts exactly five arguments, so the sixth is not counted.
    cvKnob::Init(argv, kKnobArgCount);
}

void cvKnob4::GetMouseoverText(char* buffer, int size)
{
    cvSkin::LinkParameterName(*this, PanLink(), buffer, size);
}

bool cvKnob4::CanReset(int link) const
{
    return link == PanLink() && !mLinked;
}

void cvKnob4::OnMouseButton(int32_t x, int32_t y, int /*button*/, bool down, iGUI* /*port*/)
{
    if (down && !mLinked)
        StartDrag(x, y);
}

void cvKnob4::PanChanged()
{
    mValue = mOwner->GetValue(GetId(), PanLink());
    // Skipped while linked, so the forced pan cannot replace the saved one.
    if (!mLinked)
        mSavedPan[static_cast<size_t>(mGroup)] = mValue;
}

void cvKnob4::StereoLinkChanged()
{
    // The pan as it stood before the link went on comes back when it goes off.
    if (!mLinked)
        mSavedPan[static_cast<size_t>(mGroup)] = mValue;
    // Changed only after the save above, which depends on the old state.
    mLinked = cvSkin::IsOn(mOwner->GetValue(GetId(), StereoLink()));
    mOwner->SetValue(GetId(), PanLink(), mLinked ? mLinkedPan : mSavedPan[static_cast<size_t>(mGroup)]);
}

void cvKnob4::ParameterChanged(int link)
{
    if (link < 0 || link > kLastLink)
        return;
    if (mOwner) {
        if (link == cvSkin::kGroupLink) {
            mGroup = cvSkin::NearestGroup(mOwner->GetValueReal(GetId(), cvSkin::kGroupLink));
            // Read before PanChanged, which would otherwise judge the new group by the old group's
            // link.
            mLinked = cvSkin::IsOn(mOwner->GetValue(GetId(), StereoLink()));
            PanChanged();
            StereoLinkChanged();
        } else if (link == PanLink()) {
            PanChanged();
        } else if (link == StereoLink()) {
            StereoLinkChanged();
        }
    }
    Invalidate();
}

void cvKnob4::Drag(iGUI* port)
{
    DragLink(port, PanLink());
}
