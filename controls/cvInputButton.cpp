#include "controls/cvInputButton.h"

#include "ZEL/LayoutRecord.h"
#include "ZEL/ViewOwner.h"

cvInputButton::cvInputButton(const LayoutRecord* record, ViewOwner* owner) : cvButton(record, owner)
{
}

View* cvInputButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvInputButton(record, owner);
}

int cvInputButton::GroupOf(float real)
{
    // Compared before the conversion, so no out-of-range value or NaN reaches it.
    if (!(real > -1.0f && real < static_cast<float>(kGroupCount)))
        return kNoGroup;
    return static_cast<int>(real);
}

int cvInputButton::GroupLink(int group)
{
    return group >= 0 && group < kGroupCount ? group + 1 : -1;
}

bool cvInputButton::FollowGroup(ViewOwner* owner, int viewId, int link, int* group, float* value)
{
    if (link < 0 || link > kGroupCount)
        return false;
    if (!owner)
        return true;
    if (link == 0) {
        *group = GroupOf(owner->GetValueReal(viewId, 0));
        link = GroupLink(*group);
    }
    if (link > 0 && link == GroupLink(*group))
        *value = owner->GetValue(viewId, link);
    return true;
}

void cvInputButton::GroupParameterName(const View& view, int group, char* buffer, int size)
{
    const int link = GroupLink(group);
    const LayoutRecord* record = view.GetRecord();
    if (!record || !view.GetOwner() || link < 0 || link >= view.GetNumParams())
        return;
    view.GetOwner()->GetParameterName(record->links[static_cast<size_t>(link)], buffer, size);
}

void cvInputButton::Init(const char* const* argv, int argc)
{
    mEnabled = true;
    BuildToggleImages(mOwner, OwnRect(), argv, argc, true, &mLitImage, &mUnlitImage);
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
    const int link = GroupLink(mGroup);
    if (link > 0)
        WriteFlipped(mOwner, GetId(), link, &mValue);
}
