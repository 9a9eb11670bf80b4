// The cover over input channels 3 to 8 while the two-channel S/PDIF group is shown; clicks under it
// reach no control.
#pragma once

#include "ZEL/View.h"
#include "controls/cvTrayCover.h"

class cvADATTray : public View {
public:
    cvADATTray(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    bool IsCovered() const { return mIsCovered; }

    // View
    // Arguments: cover, cover mask, window background; any other count loads nothing.
    void Init(const char* const* argv, int argc) override;
    void GetMouseoverText(char* buffer, int size) override;
    void ParameterChanged(int link) override;
    View* FindViewAt(int32_t x, int32_t y) override;
    void Draw(iGUI* port) override;

private:
    bool mIsCovered = false;
    cvTrayCover mCover;
};
