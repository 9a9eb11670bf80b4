#include "app/SoloMute.h"

namespace SoloMute {

namespace {

// A value that is not a number counts as on.
bool IsOn(float value)
{
    return value != 0.0f;
}

bool AnySoloOn(const SoloGroup& group, SoloMuteTarget& target, int except)
{
    for (int i = 0; i < group.count; ++i)
        if (i != except && IsOn(target.GetParameter(group.firstSolo + i)))
            return true;
    return false;
}

// Member 0 of a mirroring group carries the unit's mute button with it.
void SetMute(const SoloGroup& group, int member, bool on, SoloMuteTarget& target)
{
    target.SetParameter(group.firstMute + member, on ? 1.0f : 0.0f);
    if (group.mirrorsUnitMute && member == 0)
        target.SetUnitMute(on);
}

} // namespace

const SoloGroup* Find(int index, int* member, bool* isSolo)
{
    for (const SoloGroup* group : {&kOutputSoloGroup, &kInputSoloGroup}) {
        if (index >= group->firstSolo && index < group->firstSolo + group->count) {
            *member = index - group->firstSolo;
            *isSolo = true;
            return group;
        }
        if (index >= group->firstMute && index < group->firstMute + group->count) {
            *member = index - group->firstMute;
            *isSolo = false;
            return group;
        }
    }
    return nullptr;
}

void SoloChanged(const SoloGroup& group, int member, bool wasOn, std::span<bool> saved, SoloMuteTarget& target)
{
    const bool on = IsOn(target.GetParameter(group.firstSolo + member));
    const bool others = AnySoloOn(group, target, member);
    if (on) {
        // A solo reported on again was already the only one: the mutes now are its own, not the user's.
        const bool entering = !others && !wasOn;
        for (int i = 0; i < group.count; ++i) {
            if (entering)
                saved[static_cast<size_t>(i)] = target.GetParameter(group.firstMute + i) > 0.0f;
            if (i == member)
                SetMute(group, i, false, target);
            else if (target.GetParameter(group.firstSolo + i) == 0.0f)
                SetMute(group, i, true, target);
        }
    } else if (others) {
        SetMute(group, member, true, target);
    } else if (wasOn) {
        for (int i = 0; i < group.count; ++i)
            SetMute(group, i, saved[static_cast<size_t>(i)], target);
    }
}

void MuteChanged(const SoloGroup& group, int member, SoloMuteTarget& target)
{
    const float value = target.GetParameter(group.firstMute + member);
    if (group.mirrorsUnitMute && member == 0)
        target.SetUnitMute(value > 0.0f);
    const bool any = AnySoloOn(group, target, -1);
    const int solo = group.firstSolo + member;
    if (IsOn(value)) {
        const bool soloWasOn = IsOn(target.GetParameter(solo));
        target.SetParameter(solo, 0.0f);
        if (any) {
            target.Redispatch(solo, soloWasOn);
            // Ends muted whether solos remain or the saved mutes came back; the unit is not told again.
            target.SetParameter(group.firstMute + member, 1.0f);
        }
    } else if (any) {
        target.SetParameter(solo, 1.0f);
    }
}

} // namespace SoloMute
