// A lamp that keeps an input's enable equal to its availability and is covered while the input is
// unavailable.
#pragma once

#include "controls/CoverImages.h"
#include "controls/cvSyncButton.h"

// Links: 0 the input's enable, written by the lamp; 1 the input's availability.
class cvADATButton : public cvSyncButton {
public:
    static constexpr int kAvailabilityLink = 1;

    cvADATButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvADATButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Pieces: art, mask, background, cover art, cover mask; a sixth is not read.
    void Init(const char* const* argv, int argc) override;
    // Every report of the availability writes it to the enable, also when the enable already holds it.
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;
    // Option-click resets the enable only: the availability is what the unit reports.
    bool CanReset(int link) const override { return link != kAvailabilityLink; }

private:
    CoverImages mImages;
};
