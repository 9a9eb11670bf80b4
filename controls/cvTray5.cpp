/*
 * Swaps a container's children for a cover picture according to one cached value; painting and hit
 * testing both ask IsCovered, so what shows and what takes clicks change together.
 */
#include "controls/cvTray5.h"

#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

namespace {

constexpr int kArgCount = 3;

} // namespace

View* cvTray5::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvTray5(record, owner);
}

bool cvTray5::IsCovered() const
{
    return cvSkin::IsOn(mValue);
}

void cvTray5::Init(const char* const* argv, int argc)
{
    // With fewer than three arguments nothing is loaded: a covered tray still refuses clicks,
    // though its children stay visible.
    if (argc >= kArgCount)
        mCover.Load(mOwner, *this, argv, argc);
}

void cvTray5::ParameterChanged(int link)
{
    if (link == 0 && mOwner)
        mValue = mOwner->GetValue(GetId(), 0);
    Invalidate();
}

View* cvTray5::FindViewAt(int32_t x, int32_t y)
{
    return IsCovered() ? nullptr : View::FindViewAt(x, y);
}

void cvTray5::Draw(iGUI* port)
{
    if (IsCovered())
        mCover.Draw(*this, port);
    else
        View::Draw(port);
}
