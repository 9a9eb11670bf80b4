// A container that paints one chosen child last, so the selected LED of a group lies over its neighbours.
#pragma once

#include "ZEL/View.h"

#include <cstdint>

class cvTray6 : public View {
public:
    cvTray6(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The child painted last: link 0's real value truncated, minus 1; no child when out of range.
    int32_t GetSelectedChild() const { return mSelectedChild; }

    // View
    void Init(const char* const* argv, int argc) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

private:
    int32_t mSelectedChild = 0;
};
