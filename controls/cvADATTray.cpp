/*
 * Switches between a cover picture and the normal view drawing according to link 0.
 * ParameterChanged stores the state, and both FindViewAt and Draw read it, so painting and hit
 * testing agree.
 */
#include "controls/cvADATTray.h"

#include "ZEL/ViewOwner.h"

namespace {

constexpr int kArgCount = 3;
// The group with two channels only.
constexpr float kSpdifGroup = 1.0f;

} // namespace

View* cvADATTray::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvADATTray(record, owner);
}

void cvADATTray::Init(const char* const* argv, int argc)
{
    if (argc == kArgCount)
        mCover.Load(mOwner, *this, argv, argc);
}

void cvADATTray::GetMouseoverText(char* buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}

void cvADATTray::ParameterChanged(int link)
{
    // The comparison is exact: a real value of 1 covers the tray, while 0 or 2 uncovers it.
    if (link == 0 && mOwner)
        mIsCovered = mOwner->GetValueReal(GetId(), 0) == kSpdifGroup;
    Invalidate();
}

View* cvADATTray::FindViewAt(int32_t x, int32_t y)
{
    return mIsCovered ? nullptr : View::FindViewAt(x, y);
}

void cvADATTray::Draw(iGUI* port)
{
    if (mIsCovered)
        mCover.Draw(*this, port);
    else
        View::Draw(port);
}
