/*
 * Extends the toggle to four parameters that can move together. ParameterChanged keeps the shown
 * value and the gang state in step with the owner, and ReleasedInside sends a flipped value to one
 * strip or to all.
 */
#include "controls/cvButton3.h"

#include "controls/cvSkin.h"

#include "ZEL/ViewOwner.h"

cvButton3::cvButton3(const LayoutRecord* record, ViewOwner* owner) : cvButton(record, owner)
{
}

View* cvButton3::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvButton3(record, owner);
}

float cvButton3::GangedValue(const float (&values)[kGangedLinks])
{
    float sum = 0.0f;
    for (const float value : values)
        sum += value;
    // Values 0, 1, 1, 0 sum to 2 and give 1; four zeros give 0.
    return sum > 0.0f ? 1.0f : 0.0f;
}

bool cvButton3::CanReset(int link) const
{
    if (link == kGangLink)
        return false;
    return link == 0 || mGanged;
}

void cvButton3::ParameterChanged(int link)
{
    // Link 5 passes this check, matches neither branch below and only repaints.
    if (!mOwner || link < 0 || link > kRepaintLink)
        return;
    if (link < kGangedLinks) {
        // While ganged the button shows whichever of the four changed last.
        if (link == 0 || mGanged)
            mValue = mOwner->GetValue(GetId(), link);
    } else if (link == kGangLink) {
        mGanged = mOwner->GetValue(GetId(), kGangLink) != 0.0f;
        if (mGanged) {
            float values[kGangedLinks] = {};
            for (int k = 0; k < kGangedLinks; ++k)
                values[k] = mOwner->GetValue(GetId(), k);
            mOwner->SetValue(GetId(), 0, GangedValue(values));
        }
    }
    Invalidate();
}

void cvButton3::ReleasedInside()
{
    // The local copy gives every strip the same value even if an announcement of the first write
    // changes mValue.
    const float value = cvSkin::Flipped(mValue);
    mValue = value;
    if (!mOwner)
        return;
    // Each write reaches the host and every observer before the next starts.
    mOwner->SetValue(GetId(), 0, value);
    if (mGanged)
        cvSkin::WriteGang(mOwner, GetId(), value);
}
