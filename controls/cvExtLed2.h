// The sync-source selector LED: a cvExtLed that also shows when its source is the one the unit reports.
#pragma once

#include "controls/cvExtLed.h"

#include <memory>

class cvExtLed2 : public cvExtLedBase {
public:
    cvExtLed2(const LayoutRecord* record, ViewOwner* owner);
    ~cvExtLed2() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Arguments as cvExtLedBase's, then 5 the current-source art (through the LED mask), 6 the index digit.
    // Links: 0 selection, 1 repaint, 2 availability, 3 the source the unit reports.
    void Init(const char* const* argv, int argc) override;
    // The current-source picture wins over every other.
    void Draw(iGUI* port) override;

private:
    std::unique_ptr<Bitmap> mCurrentImage;
};
