#include "controls/cvTray6.h"

#include "ZEL/ViewOwner.h"
#include "controls/cvSkin.h"

#include <limits>

View* cvTray6::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvTray6(record, owner);
}

void cvTray6::Init(const char* const* /*argv*/, int /*argc*/)
{
}

void cvTray6::ParameterChanged(int link)
{
    if (link != 0 || !mOwner) {
        Invalidate();
        return;
    }
    const int32_t code = cvSkin::Trunc(mOwner->GetValueReal(GetId(), 0));
    const int32_t selected = code == std::numeric_limits<int32_t>::min() ? code : code - 1;
    // The heartbeat reports the sync source every few passes; the same LED on top is the same picture, and
    // marking the tray would repaint an idle panel each time.
    if (selected == mSelectedChild)
        return;
    mSelectedChild = selected;
    Invalidate();
}

void cvTray6::Draw(iGUI* port)
{
    // Hidden flags are not consulted: every LED of a tray is always shown.
    const int count = GetNumChildren();
    for (int i = 0; i < count; ++i) {
        if (i != mSelectedChild)
            GetChild(i)->Draw(port);
    }
    if (mSelectedChild >= 0 && mSelectedChild < count)
        GetChild(mSelectedChild)->Draw(port);
    mDirty = false;
}
