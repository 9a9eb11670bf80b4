// Vertical faders: cvVSlider only shows its value; cvVSlider2 is the input fader of the selected input
// group, which also moves its stereo partner's level while the pair is linked.
#pragma once

#include "ZEL/View.h"

#include <cstdint>
#include <memory>

class Bitmap;

class cvVSlider : public View {
public:
    cvVSlider(const LayoutRecord* record, ViewOwner* owner);
    ~cvVSlider() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The handle's top edge in the control: 2 at value 1, travel + 2 at value 0. A value outside 0..1 is
    // held at the nearer end and a NaN shows as 0.
    static int32_t HandleTop(int32_t travel, float value);
    // The value that puts the handle's centre under a pointer `offset` pixels below the fader's top; 0 to 1.
    static float ValueAt(int32_t offset, int32_t handleHeight, int32_t travel);

    float GetShownValue() const { return mValue; }
    int32_t GetTravel() const { return mTravel; }

    // View
    // Arguments: handle, handle mask, tray mask (unused), window background.
    void Init(const char* const* argv, int argc) override;
    // A press starts tracking and a release that reaches the fader ends it; cvVSlider itself never moves.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

protected:
    float mValue = 0.0f;
    int32_t mTravel = 0;
    Bitmap* mHandle = nullptr; // not owned: the bitmap cache's
    // Kept from one drag to the next: a press where the last drag ended writes nothing until it moves.
    int32_t mLastX = 0;
    int32_t mLastY = 0;

private:
    std::unique_ptr<Bitmap> mPiece;
    Bitmap* mHandleMask = nullptr; // not owned
    std::unique_ptr<Bitmap> mComposite;
};

class cvVSlider2 : public cvVSlider {
public:
    cvVSlider2(const LayoutRecord* record, ViewOwner* owner) : cvVSlider(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Links of group n: 3n + 1 the channel's level, 3n + 2 its stereo partner's level, 3n + 3 the link.
    static constexpr int kGroupStride = 3;
    static constexpr int kLevelOffset = 1;
    static constexpr int kPartnerOffset = 2;
    static constexpr int kStereoLinkOffset = 3;

    int GetGroup() const { return mGroup; }
    bool IsLinked() const { return mLinked; }

    // View
    // The name of the selected group's level parameter.
    void GetMouseoverText(char* buffer, int size) override;
    // Resets the selected channel's level, and its partner's while linked; nothing else.
    void OnOptionClick(int32_t x, int32_t y, iGUI* port) override;
    void ParameterChanged(int link) override;
    void Drag(iGUI* port) override;

private:
    int LinkOf(int offset) const;
    void ReadLevel();
    // Linking pulls this fader down to its partner when it stands higher.
    void ReadStereoLink();

    bool mLinked = false;
    int32_t mGroup = 0;
};
