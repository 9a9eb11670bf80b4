// A skinned tab at the side of the input mixer that selects its input group, disabled while that group's
// input is switched off.
#pragma once

#include "controls/cvButton.h"

#include <cstdint>
#include <memory>

// Links: 0 the selected input group, 1 (absent on the analogue tab) the enable of the tab's input.
class cvInputMixTabButton : public cvButton {
public:
    static constexpr int kEnableLink = 1;

    cvInputMixTabButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvInputMixTabButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // A one-digit index: the piece's first character's distance from "0"; 0 for a missing piece.
    static int32_t TabIndexOf(const char* piece);
    // Which picture shows; while held on an enabled tab, the pointer inside shows the selection a release
    // would make.
    enum class Look { Selected, Unselected, Disabled };
    static Look LookFor(int32_t tab, float group, bool enabled, bool tracking, bool pointerInside);

    int32_t GetTab() const { return mTab; }

    // View
    // Pieces: selected art, disabled art, background, tab number (a fifth is not read).
    void Init(const char* const* argv, int argc) override;
    // Switching off the input of the selected group selects the analogue group.
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

protected:
    // cvButton
    // Selects the tab's group, also when it is already selected.
    void ReleasedInside() override;

private:
    int32_t mTab = 0;
    std::unique_ptr<Bitmap> mSelectedImage;
    std::unique_ptr<Bitmap> mUnselectedImage;
    std::unique_ptr<Bitmap> mDisabledImage;
};
