/*
 * Toggles the one of four per-group parameters that belongs to the group last read from link 0.
 * FollowGroup keeps mGroup and mValue in step with the reports, and the release and the mouseover
 * text pick their link from the same mGroup.
 */
#include "controls/cvInputButton.h"

#include "controls/cvSkin.h"
#include "ZEL/ViewOwner.h"

cvInputButton::cvInputButton(const LayoutRecord* record, ViewOwner* owner) : cvButton(record, owner)
{
}

View* cvInputButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvInputButton(record, owner);
}

int cvInputButton::GroupLink(int group)
{
    // Solo, mute and link buttons carry one parameter per group, after the group link.
    return group >= 0 && group < kGroupCount ? cvSkin::GroupLink(group, 1, 1) : -1;
}

bool cvInputButton::FollowGroup(ViewOwner* owner, int viewId, int link, int* group, float* value)
{
    if (link < 0 || link > kGroupCount)
        return false;
    if (!owner)
        return true;
    if (link == 0) {
        *group = GroupOf(owner->GetValueReal(viewId, 0));
        // The link is replaced by the new group's own, so the read below loads its value at once:
        // group 2 reads link 3. For no group it becomes -1 and the value stays as it was.
        link = GroupLink(*group);
    }
    if (link > 0 && link == GroupLink(*group))
        *value = owner->GetValue(viewId, link);
    return true;
}

void cvInputButton::GroupParameterName(const View& view, int group, char* buffer, int size)
{
    const int link = GroupLink(group);
    if (link > 0)
        cvSkin::LinkParameterName(view, link, buffer, size);
}

void cvInputButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    cvSkin::BuildToggleImages(*this, argv, argc, true, &mLitImage, &mUnlitImage);
}

void cvInputButton::GetMouseoverText(char* buffer, int size)
{
    GroupParameterName(*this, mGroup, buffer, size);
}

void cvInputButton::ParameterChanged(int link)
{
    if (FollowGroup(mOwner, GetId(), link, &mGroup, &mValue))
        Invalidate();
}

void cvInputButton::ReleasedInside()
{
    // Without a group the link is -1 and a release writes nothing.
    const int link = GroupLink(mGroup);
    if (link > 0)
        cvSkin::WriteFlipped(mOwner, GetId(), link, &mValue);
}
